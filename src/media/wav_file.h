#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tonalvia::media {

// The header the writer puts before a recording of `samples` samples in all (of `channels`
// interleaved channels), for a host that writes the samples itself (the browser's recording).
inline constexpr std::size_t kWavHeaderSize = 58;
std::array<unsigned char, kWavHeaderSize> wavHeader(int sampleRate, int channels,
                                                    std::uint64_t samples);

// A mono 32-bit IEEE float WAV being recorded. The header's sizes are written as zero first and
// fixed up by close(), so that the file is complete whenever the run ends.
//
// A RIFF file's sizes are 32 bits, so a recording holds at most kMaxSamples (4 GiB of file,
// 6 h 12 min at 48000 Hz); what comes after is not written, and full() tells the recorder,
// which says so. (RF64 would need its ds64 chunk before the format chunk, which would move the
// header of every ordinary recording.)
class WavWriter {
 public:
  static const std::uint64_t kMaxSamples;

  WavWriter() = default;
  // A smaller limit, for tests of what happens at it.
  explicit WavWriter(std::uint64_t maxSamples) : maxSamples_(maxSamples) {}
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::filesystem::path& path, int sampleRate, std::string& error);
  void write(const float* samples, std::size_t count);
  // Fixes up the header and closes the file; false when anything could not be written.
  bool close(std::string& error);
  // Samples were offered beyond the limit and dropped: the recording is cut short.
  bool full() const { return full_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::uint64_t samples_ = 0;
  int sampleRate_ = 0;
  bool failed_ = false;
  bool full_ = false;
  std::uint64_t maxSamples_ = kMaxSamples;
};

}  // namespace tonalvia::media
