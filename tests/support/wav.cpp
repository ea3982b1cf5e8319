/*
 * Loads a whole WAV file into memory and walks its chunks from offset 12 to get the sample rate
 * and the samples. The format chunk must precede the data chunk, other chunks are skipped, and the
 * first data chunk ends the walk. Anything that does not fit throws std::runtime_error.
 */
#include "support/wav.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/files.h"

namespace tonalvia::test {

namespace {

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

}  // namespace

Wav readWav(const std::filesystem::path& path) {
  std::string bytes = readFile(path);
  auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    fail(path.string() + " is not a RIFF WAVE file");
  Wav wav;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = le32(b + at + 4);
    const unsigned char* body = b + at + 8;
    if (size > bytes.size() - at - 8) fail(path.string() + ": a chunk runs past the end");
    if (std::memcmp(b + at, "fmt ", 4) == 0) {
      if (size < 16 || le16(body) != 3 || le16(body + 2) != 1 || le16(body + 14) != 32)
        fail(path.string() + " is not mono 32-bit IEEE float");
      wav.sampleRate = static_cast<int>(le32(body + 4));
      haveFormat = true;
    } else if (std::memcmp(b + at, "data", 4) == 0) {
      if (!haveFormat) fail(path.string() + ": data before format");
      // Whole samples only: a size of 10 gives 2 samples and leaves 2 bytes unread.
      wav.samples.resize(size / 4);
      std::memcpy(wav.samples.data(), body, wav.samples.size() * 4);
      return wav;
    }
    // Chunk bodies are padded to an even length: from offset 12, a body of 5 bytes leads to 12 + 8
    // + 5 + 1 = 26.
    at += 8 + size + (size & 1);
  }
  fail(path.string() + " has no data chunk");
}

}  // namespace tonalvia::test
