#pragma once
#include <filesystem>
#include <vector>

namespace tonalvia::test {

// A mono 32-bit float WAV as the replay tool writes it.
struct Wav {
  int sampleRate = 0;
  std::vector<float> samples;
};
Wav readWav(const std::filesystem::path& wav);

}  // namespace tonalvia::test
