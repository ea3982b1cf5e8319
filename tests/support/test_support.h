#pragma once
// Shared helpers of the test programs: running the replay tool on a script in a fresh folder,
// and reading what it produced.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonalvia::test {

// Whether this build runs under AddressSanitizer, which reserves terabytes of address space: a
// test that limits a child's memory (ulimit -v) cannot do so there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Paths of the source tree and the built tools (from the build's definitions).
std::filesystem::path sourceDir();
std::filesystem::path replayTool();
std::filesystem::path binaryDir();
std::filesystem::path windowProgram();  // build/tonalvia

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// The bytes of the delivered settings file, data/Tonalvia.dat.
std::string deliveredSettings();

// A new, empty folder for one test's files (under the build tree). It is removed when the test
// program exits, unless a test failed or TONALVIA_KEEP_TEST_DIRS is set.
std::filesystem::path makeTempDir(std::string_view prefix);

// Runs a program (args[0] a path) in `dir` with no standard input, capturing its output; kills it
// when it runs longer than `timeout`.
struct ProcessResult {
  int exitStatus = -1;  // 128 + signal when it was killed
  bool timedOut = false;
  std::string out, err;
};
ProcessResult runProcess(const std::vector<std::string>& args, const std::filesystem::path& dir,
                         std::chrono::milliseconds timeout);

struct ReplayRun {
  int exitStatus = -1;
  std::string out;            // standard output
  std::string err;            // standard error
  std::filesystem::path dir;  // the folder it ran in; outputs named in the script are here
  std::filesystem::path file(std::string_view name) const { return dir / name; }
};

// Runs tonalvia-replay on `script` in a new temporary folder that holds `settings` as
// Tonalvia.dat (no file at all when settings is nullopt).
ReplayRun runReplay(std::string_view script,
                    std::optional<std::string> settings = deliveredSettings());

// An indexed PNG as the replay tool writes it.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // colour indices
  std::vector<std::array<std::uint8_t, 3>> palette;
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Shot readShot(const std::filesystem::path& png);

// A mono 32-bit float WAV as the replay tool writes it.
struct Wav {
  int sampleRate = 0;
  std::vector<float> samples;
};
Wav readWav(const std::filesystem::path& wav);

}  // namespace tonalvia::test
