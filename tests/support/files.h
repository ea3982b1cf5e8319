#pragma once
// The source tree, the built tools, fixtures, and the folders and files a test works in.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tonalvia::test {

// Paths of the source tree and the built tools (from the build's definitions).
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();
std::filesystem::path replayTool();
std::filesystem::path windowProgram();  // build/tonalvia

// tests/fixtures/FOLDER/NAME: the reviewed pictures and the settings files the tests start from.
std::filesystem::path fixture(std::string_view folder, std::string_view name);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// The bytes of the delivered settings file, data/Tonalvia.dat.
std::string deliveredSettings();

// A new, empty folder for one test's files (under the build tree). It is removed when the test
// program exits, unless a test failed or TONALVIA_KEEP_TEST_DIRS is set.
std::filesystem::path makeTempDir(std::string_view prefix);
// The same under the system's temporary folder with mode 0755, for a test that runs a tool as
// another user: that user may not reach the build tree (a clone in a private folder), but can
// reach this one.
std::filesystem::path makeSharedTempDir(std::string_view prefix);
// A copy of the replay tool that another user may run (in a makeSharedTempDir folder, made once).
std::filesystem::path replayToolForAnotherUser();

// Files in `dir` other than the ones named, sorted: what a run may have left behind.
std::vector<std::string> strayFiles(const std::filesystem::path& dir,
                                    const std::vector<std::string>& expected);

// Makes a fresh folder the current one for the lifetime of the object, so that a console in this
// process opens and replaces files there.
class TempCurrentFolder {
 public:
  TempCurrentFolder();
  ~TempCurrentFolder();
  TempCurrentFolder(const TempCurrentFolder&) = delete;
  TempCurrentFolder& operator=(const TempCurrentFolder&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

}  // namespace tonalvia::test
