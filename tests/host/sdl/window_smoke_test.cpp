// The window program under a virtual X display: it shows what the replay tool shows for the same
// keys, and ends at once, writing nothing, when it is told to close.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <thread>

#include "support/test_support.h"
#include "support/window_harness.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("window");
    std::string skip;
    if (!x_.start(dir_, 1600, 1200, skip)) GTEST_SKIP() << skip;
  }

  // The window program in the test's folder, its sound going to a file (SDL's disk driver); its
  // window's id, empty (with the reason in `error`) when none appeared.
  std::string startProgram(std::string& error) {
    std::vector<std::string> env = {"SDL_AUDIODRIVER=disk",
                                    "SDL_DISKAUDIOFILE=" + (dir_ / "audio.raw").string()};
    // In a sanitizer build the display's client libraries (D-Bus, the GL driver) leave
    // allocations behind at exit that would turn the exit status into LeakSanitizer's; the
    // program's own code runs under LeakSanitizer in the replay tool's tests.
    if (!std::getenv("LSAN_OPTIONS")) env.push_back("LSAN_OPTIONS=detect_leaks=0");
    return x_.launch(env, error) ? x_.window() : std::string();
  }

  fs::path dir_;
  WindowHarness x_;
};

TEST_F(WindowSmoke, ShowsWhatTheReplayToolShowsForTheSameKeys) {
  const std::string settings = deliveredSettings();
  ReplayRun replay = runReplay(
      "wait 5\nshot menu.png\nkey DOWN DOWN RIGHT\nwait 1\nshot moved.png\nkey 2\nwait 1\n"
      "shot notice.png\n");
  ASSERT_EQ(replay.exitStatus, 0) << replay.err;
  Shot menu = readShot(replay.file("menu.png"));
  Shot moved = readShot(replay.file("moved.png"));
  Shot notice = readShot(replay.file("notice.png"));
  ASSERT_NE(menu.pixels, moved.pixels);

  writeFile(dir_ / "Tonalvia.dat", settings);
  std::string error;
  std::string window = startProgram(error);
  ASSERT_FALSE(window.empty()) << error;
  Child& program = x_.program();
  // The start screen stands four seconds, then the main menu appears.
  EXPECT_EQ(x_.waitForMismatches(menu, 20s), 0) << "the main menu; " << x_.programLog();
  x_.xdotool({"windowfocus", "--sync", "%w"});
  // Extended keys (the arrows) come from key events.
  x_.xdotool({"key", "--delay", "50", "Down", "Down", "Right"});
  EXPECT_EQ(x_.waitForMismatches(moved, 10s), 0)
      << "the cursor after the arrows; " << x_.programLog();
  // Characters come from text input.
  x_.xdotool({"type", "2"});
  EXPECT_EQ(x_.waitForMismatches(notice, 10s), 0) << "the notice page; " << x_.programLog();
  EXPECT_TRUE(program.running());

  // Closing ends the program at once, with status 0, and leaves the settings file alone.
  program.signal(SIGTERM);
  auto status = program.wait(5s);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after it was told to close";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(readFile(dir_ / "Tonalvia.dat"), settings);
  // Sound went to the audio device.
  EXPECT_GT(fs::file_size(dir_ / "audio.raw"), 0u);
}

TEST_F(WindowSmoke, ARefusedSettingsFileStaysOnScreenUntilAKeyIsPressed) {
  ReplayRun replay = runReplay("final refused.png\nwait 1\n", std::nullopt);
  ASSERT_EQ(replay.exitStatus, 1) << replay.err;
  Shot refused = readShot(replay.file("refused.png"));

  std::string error;
  std::string window = startProgram(error);  // no Tonalvia.dat in its folder
  ASSERT_FALSE(window.empty()) << error;
  Child& program = x_.program();
  EXPECT_EQ(x_.waitForMismatches(refused, 10s), 0) << "the message; " << x_.programLog();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(program.running()) << "the message went away without a key";
  x_.xdotool({"windowfocus", "--sync", "%w"});
  x_.xdotool({"key", "space"});
  auto status = program.wait(5s);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after the key";
  EXPECT_EQ(*status, 1);
  EXPECT_NE(readFile(dir_ / "tonalvia.log").find("Tonalvia.dat"), std::string::npos)
      << "the message also goes to standard error";
}

}  // namespace
}  // namespace tonalvia::test
