// F12 on a full disk: the picture is complete or absent. Before, every press left an empty or cut
// tonalvia-….png in the pictures folder.
#include "host/sdl/screenshot.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

// What the child found, as its exit status.
enum Outcome { kAsItShouldBe = 0, kSaved = 10, kFileLeft = 11, kWrongMessage = 12 };

TEST(Screenshot, OnAFullDiskNothingIsLeftOfAnyPress) {
  const fs::path pictures = makeTempDir("full-pictures");
  // A picture that does not compress to nothing: some hundred kilobytes.
  Screen screen;
  unsigned seed = 1;
  for (auto& p : screen.pixels)
    p = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 28);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file may grow to 4 KiB, and a write past that fails (EFBIG) instead of ending the
    // process: a full file system, without one.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    ::setenv("TONALVIA_PICTURES_DIR", pictures.c_str(), 1);
    for (int press = 0; press < 2; ++press) {
      fs::path written;
      std::string error;
      if (sdl::saveScreenshot(screen, written, error)) ::_exit(kSaved);
      if (!fs::is_empty(pictures)) ::_exit(kFileLeft);
      if (error.rfind("cannot write " + written.string() + ": ", 0) != 0) ::_exit(kWrongMessage);
    }
    ::_exit(kAsItShouldBe);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kAsItShouldBe)
      << "10: saved, 11: a file was left, 12: the message does not say which file and why";
  EXPECT_TRUE(fs::is_empty(pictures));
}

}  // namespace
}  // namespace tonalvia::test
