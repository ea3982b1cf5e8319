/*
 * Resolves the test paths from build-time definitions, reads and writes whole files, and makes the
 * folders that tests work in. Folders made through makeTempDirUnder go into one list behind a
 * mutex, and a single exit handler later deletes or keeps the whole list, going by the result of
 * the entire test program. TempCurrentFolder stays out of that list: it changes the folder of the
 * whole process and undoes this itself when it is destroyed.
 */
#include "support/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tonalvia::test {
namespace fs = std::filesystem;

namespace {

// Guards tempDirs and also the `registered` flag in makeTempDirUnder.
std::mutex tempDirsMutex;
std::vector<fs::path> tempDirs;

// Folders of a test program's runs go when it exits, unless it failed (then they stay for a look
// and their paths are printed) or TONALVIA_KEEP_TEST_DIRS is set.
void removeTempDirs() {
  std::lock_guard lock(tempDirsMutex);
  // Decided once for the program: a single failed test keeps the folders of the passed ones too.
  bool keep = std::getenv("TONALVIA_KEEP_TEST_DIRS") != nullptr ||
              ::testing::UnitTest::GetInstance()->Failed();
  for (const fs::path& dir : tempDirs) {
    if (keep) {
      std::fprintf(stderr, "kept test folder %s\n", dir.c_str());
    } else {
      // The overload with an error code does not report failure by throwing; an exception leaving
      // an exit handler would terminate the program.
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  }
  tempDirs.clear();
}

}  // namespace

fs::path sourceDir() {
  return TONALVIA_SOURCE_DIR;
}
fs::path binaryDir() {
  return TONALVIA_BINARY_DIR;
}
fs::path replayTool() {
  return TONALVIA_REPLAY;
}
fs::path windowProgram() {
  return binaryDir() / "tonalvia";
}

fs::path fixture(std::string_view folder, std::string_view name) {
  return sourceDir() / "tests" / "fixtures" / folder / name;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Throws, so that a missing fixture does not pass for an empty file.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string deliveredSettings() {
  return readFile(sourceDir() / "data" / "Tonalvia.dat");
}

namespace {

fs::path makeTempDirUnder(const fs::path& root, std::string_view prefix) {
  // mkdtemp replaces the six X in place, hence the mutable string; afterwards `pattern` holds the
  // real path.
  std::string pattern = (root / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a folder under " + root.string());
  std::lock_guard lock(tempDirsMutex);
  static bool registered = false;
  // Registered once, on first use and under the lock, however many folders follow.
  if (!registered) std::atexit(removeTempDirs);
  registered = true;
  tempDirs.emplace_back(pattern);
  return pattern;
}

}  // namespace

fs::path makeTempDir(std::string_view prefix) {
  fs::path root = binaryDir() / "test-runs";
  std::error_code ec;
  fs::create_directories(root, ec);
  // A folder that already exists is no error; the system's temporary folder steps in only when
  // test-runs cannot be made.
  if (ec) root = fs::temp_directory_path();
  return makeTempDirUnder(root, prefix);
}

fs::path makeSharedTempDir(std::string_view prefix) {
  const fs::path dir =
      makeTempDirUnder(fs::temp_directory_path(), "tonalvia-" + std::string(prefix));
  // mkdtemp makes it 0700.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  return dir;
}

fs::path replayToolForAnotherUser() {
  static std::once_flag once;
  static fs::path tool;
  // Concurrent callers wait for the one copy. If copying throws, the flag stays unset and the next
  // call tries again in a new folder.
  std::call_once(once, [] {
    tool = makeSharedTempDir("replay-tool") / "tonalvia-replay";
    fs::copy_file(replayTool(), tool);
    fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  });
  return tool;
}

std::vector<std::string> strayFiles(const fs::path& dir, const std::vector<std::string>& expected) {
  std::vector<std::string> stray;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) stray.push_back(name);
  }
  // A directory is listed in no particular order; sorting lets tests compare the result directly.
  std::sort(stray.begin(), stray.end());
  return stray;
}

// The current folder belongs to the whole process, so nested objects must end in reverse order for
// each to restore the right one.
TempCurrentFolder::TempCurrentFolder() : previous_(fs::current_path()) {
  std::random_device rd;
  dir_ = fs::temp_directory_path() /
         ("tonalvia-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(dir_);
  fs::current_path(dir_);
}

TempCurrentFolder::~TempCurrentFolder() {
  std::error_code ec;
  // Leaves the folder before deleting it. Errors go to `ec`, including the one from a Tonalvia.dat
  // that was never made.
  fs::current_path(previous_, ec);
  // Restore permissions a test may have taken away, so the folder can be removed.
  fs::permissions(dir_ / "Tonalvia.dat", fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir_, ec);
}

}  // namespace tonalvia::test
