#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tonalvia::media {

// A mono 32-bit IEEE float WAV being recorded. The header's sizes are written as zero first and
// fixed up by close(), so that the file is complete whenever the run ends.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::filesystem::path& path, int sampleRate, std::string& error);
  void write(const float* samples, std::size_t count);
  // Fixes up the header and closes the file; false when anything could not be written.
  bool close(std::string& error);

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::uint64_t samples_ = 0;
  int sampleRate_ = 0;
  bool failed_ = false;
};

}  // namespace tonalvia::media
