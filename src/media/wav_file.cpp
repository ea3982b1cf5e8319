/*
 * Writes float WAV files whose length is known only at the end. The writer first puts down a
 * header for zero samples, appends the data, then on closing goes back and overwrites the header
 * with the real count, so the output must be seekable. Write errors are remembered on the way and
 * reported on closing.
 */
#include "media/wav_file.h"

#include <bit>
#include <cstring>
#include <limits>

namespace tonalvia::media {
namespace {

static_assert(std::endian::native == std::endian::little,
              "WAV samples are written as the machine's floats, which must be little-endian");

// RIFF header, a WAVE_FORMAT_IEEE_FLOAT format chunk with its (empty) extension size, the fact
// chunk that non-PCM formats carry, and the data chunk's header.
constexpr std::size_t kHeaderSize = 12 + 8 + 18 + 8 + 4 + 8;
constexpr std::size_t kRiffSizeAt = 4, kFactSamplesAt = 12 + 8 + 18 + 8, kDataSizeAt = 54;
// The RIFF sizes are 32 bits: a recording stops growing rather than writing a corrupt file.
constexpr std::uint64_t kLargestRecording =
    (std::numeric_limits<std::uint32_t>::max() - kHeaderSize) / 4;

void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void fillHeader(unsigned char* h, int sampleRate, std::uint64_t samples, int channels = 1) {
  // `samples` counts values over all channels: 96000 in stereo make 384000 data bytes but 48000 in
  // the fact chunk. Up to kLargestRecording both 32-bit sizes fit.
  auto dataBytes = static_cast<std::uint32_t>(samples * 4);
  const auto ch = static_cast<std::uint16_t>(channels);
  std::memcpy(h, "RIFF", 4);
  put32(h + kRiffSizeAt, static_cast<std::uint32_t>(kHeaderSize - 8 + dataBytes));
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  put32(h + 16, 18);
  put16(h + 20, 3);  // WAVE_FORMAT_IEEE_FLOAT
  put16(h + 22, ch);  // mono, or interleaved channels
  put32(h + 24, static_cast<std::uint32_t>(sampleRate));
  put32(h + 28, static_cast<std::uint32_t>(sampleRate) * 4 * ch);
  put16(h + 32, static_cast<std::uint16_t>(4 * ch));  // block align
  put16(h + 34, 32);  // bits per sample
  put16(h + 36, 0);   // extension size
  std::memcpy(h + 38, "fact", 4);
  put32(h + 42, 4);
  put32(h + kFactSamplesAt, static_cast<std::uint32_t>(samples / ch));
  std::memcpy(h + 50, "data", 4);
  put32(h + kDataSizeAt, dataBytes);
}

}  // namespace

const std::uint64_t WavWriter::kMaxSamples = kLargestRecording;

std::array<unsigned char, kWavHeaderSize> wavHeader(int sampleRate, int channels,
                                                    std::uint64_t samples) {
  static_assert(kWavHeaderSize == kHeaderSize);
  std::array<unsigned char, kWavHeaderSize> h{};
  fillHeader(h.data(), sampleRate, samples, channels);
  return h;
}

// Errors are dropped here; a caller that wants them calls close() first, after which this does
// nothing.
WavWriter::~WavWriter() {
  std::string ignored;
  close(ignored);
}

bool WavWriter::open(const std::filesystem::path& path, int sampleRate, std::string& error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot write " + path.string();
    return false;
  }
  // Large buffer: the virtual clock hands over a few samples at a time.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  unsigned char header[kHeaderSize];
  fillHeader(header, sampleRate, 0);
  sampleRate_ = sampleRate;
  // A failure here does not fail open(); it surfaces in close().
  failed_ = std::fwrite(header, 1, kHeaderSize, file_) != kHeaderSize;
  return true;
}

void WavWriter::write(const float* samples, std::size_t count) {
  if (!file_ || count == 0) return;
  // With room for 10 more samples, a block of 20 is cut to its first 10 and full_ is set; later
  // blocks are cut to 0, which does not count as a write error.
  if (samples_ + count > maxSamples_) {
    count = static_cast<std::size_t>(maxSamples_ - samples_);
    full_ = true;
  }
  if (std::fwrite(samples, sizeof(float), count, file_) != count) failed_ = true;
  samples_ += count;
}

// With no file open this returns true and leaves `error` alone.
bool WavWriter::close(std::string& error) {
  if (!file_) return true;
  unsigned char header[kHeaderSize];
  fillHeader(header, sampleRate_, samples_);
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header, 1, kHeaderSize, file_) != kHeaderSize)
    failed_ = true;
  // Closing flushes what is still buffered, so a full disk may show only here; it runs even when
  // rewriting the header failed, to release the file.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) error = "cannot write " + path_.string();
  return !failed_;
}

}  // namespace tonalvia::media
