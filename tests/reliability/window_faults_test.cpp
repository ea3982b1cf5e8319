// The window program closed at awkward moments: in the middle of a sweep, of a number dialog's
// input, of a save's failure message, and right after the key that saves. However it is closed
// (the window manager's request as SIGTERM, the window destroyed under the program, the
// program's connection to the display killed), it ends within seconds, the settings file is the
// old one or the complete new one, byte for byte, and nothing else is left in the folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "support/test_support.h"
#include "support/window_harness.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Close { Terminate, DestroyWindow, KillConnection, TerminateDuringSlowSave };

struct Moment {
  const char* name;
  // Keys for the replay tool up to the moment, and the same for xdotool (one list per step; a
  // step's picture is waited for before the next is typed).
  const char* replayScript;
  std::vector<std::vector<std::string>> windowSteps;
  bool readOnlyFile;  // the save fails: its message stands for three seconds
  bool closeAtOnce;   // close right after the last step's keys, without waiting for a picture
  Close close;
};
void PrintTo(const Moment& m, std::ostream* os) {
  *os << m.name;
}

// The loose form of the settings file: a save writes it in the writer's own form, so the old file
// and the new one differ.
std::string looseSettings() {
  return readFile(fixture("settings", "loose.dat"));
}

const Moment kMoments[] = {
    {"SweepTerminated",
     "wait 4.5\nkey 1\nwait 0.5\nkey ENTER\nwait 3\nshot at.png\n",
     {{"type", "1"}, {"key", "Return"}},
     false,
     false,
     Close::Terminate},
    {"SweepWindowDestroyed",
     "wait 4.5\nkey 1\nwait 0.5\nkey ENTER\nwait 3\nshot at.png\n",
     {{"type", "1"}, {"key", "Return"}},
     false,
     false,
     Close::DestroyWindow},
    {"DialogInputConnectionKilled",
     "wait 4.5\nkey 4\nwait 0.5\nkey 2\nwait 0.5\ntype 12\nwait 0.5\n"
     "shot at.png\n",
     {{"type", "4"}, {"type", "2"}, {"type", "12"}},
     false,
     false,
     Close::KillConnection},
    {"DialogInputTerminated",
     "wait 4.5\nkey 4\nwait 0.5\nkey 2\nwait 0.5\ntype 12\nwait 0.5\n"
     "shot at.png\n",
     {{"type", "4"}, {"type", "2"}, {"type", "12"}},
     false,
     false,
     Close::Terminate},
    {"FailingSaveMessageWindowDestroyed",
     "wait 4.5\nkey 4\nwait 0.5\nkey 9\nwait 1\nshot at.png\n",
     {{"type", "4"}, {"type", "9"}},
     true,
     false,
     Close::DestroyWindow},
    {"RightAfterSavingTerminated",
     "wait 4.5\nkey 4\nwait 0.5\nshot at.png\n",
     {{"type", "4"}, {"type", "9"}},
     false,
     true,
     Close::Terminate},
    // Every flush to the disk takes 1.5 s (strace delays the calls), and the close comes while the
    // new file is being flushed: the save completes, then the program ends.
    {"DuringASlowSaveTerminated",
     "wait 4.5\nkey 4\nwait 0.5\nshot at.png\n",
     {{"type", "4"}, {"type", "9"}},
     false,
     true,
     Close::TerminateDuringSlowSave},
};

class WindowClosed : public ::testing::TestWithParam<Moment> {};

TEST_P(WindowClosed, EndsSoonAndLeavesOnlyAWholeSettingsFile) {
  const Moment& m = GetParam();
  const std::string settings = looseSettings();
  // What the window must show before it is closed, from the replay tool on the same file.
  const fs::path reference = makeTempDir("window-reference");
  writeFile(reference / "Tonalvia.dat", settings);
  if (m.readOnlyFile) ::chmod((reference / "Tonalvia.dat").c_str(), 0444);
  const ProcessResult replay = runReplayIn(reference, m.replayScript);
  ASSERT_EQ(replay.exitStatus, 0) << replay.err;
  const Shot at = readShot(reference / "at.png");
  const std::string saved = [&] {
    const ReplayRun r = runReplay("wait 4.5\nkey 4\nwait 0.5\nkey 9\nwait 0.5\n", settings);
    return readFile(r.file("Tonalvia.dat"));
  }();
  ASSERT_NE(saved, settings) << "the save must change the file for this test to tell";

  const fs::path dir = makeTempDir("window-closed");
  WindowHarness x;
  std::string skip;
  if (!x.start(dir, 700, 540, skip)) GTEST_SKIP() << skip;
  writeFile(dir / "Tonalvia.dat", settings);
  if (m.readOnlyFile) ::chmod((dir / "Tonalvia.dat").c_str(), 0444);
  std::vector<std::string> tracer, env = {"SDL_AUDIODRIVER=dummy"};
  if (m.close == Close::TerminateDuringSlowSave) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not here to slow the save down";
    // With a seccomp filter only the flushes stop the program; traced at every system call, it
    // would crawl on a busy machine.
    tracer = {"/usr/bin/strace", "-f", "--seccomp-bpf", "-qq", "-o",
              "/dev/null",       "-e", "trace=fsync",   "-e",  "inject=fsync:delay_enter=1500000"};
    // LeakSanitizer cannot work in a traced process (a sanitizer build only).
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
  }
  std::string error;
  ASSERT_TRUE(x.launch(env, error, tracer)) << error;
  // The main menu after the start screen: the first picture of every moment's keys.
  const ReplayRun menu = runReplay("wait 4.5\nshot menu.png\n", settings);
  ASSERT_TRUE(x.waitFor(readShot(menu.file("menu.png")), 60s)) << x.programLog();
  x.xdotool({"windowfocus", "--sync", "%w"});
  for (const auto& step : m.windowSteps) {
    std::vector<std::string> args = step;
    args.insert(args.begin() + 1, {"--window", "%w"});
    ASSERT_TRUE(x.xdotool(args));
    std::this_thread::sleep_for(300ms);
  }
  if (!m.closeAtOnce) {
    ASSERT_TRUE(x.waitFor(at, 20s)) << "the window never showed the moment; " << x.programLog();
  }

  switch (m.close) {
    case Close::Terminate:
      x.program().signal(SIGTERM);
      break;
    case Close::TerminateDuringSlowSave: {
      // The new file is written beside the old one under a name of its own before it is flushed;
      // once it is there, the save is under way.
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      bool saving = false;
      while (!saving && std::chrono::steady_clock::now() < deadline) {
        for (const auto& e : fs::directory_iterator(dir))
          saving = saving || e.path().filename().string().rfind(".Tonalvia", 0) == 0;
        std::this_thread::sleep_for(10ms);
      }
      ASSERT_TRUE(saving) << "the save never began; " << x.programLog();
      ASSERT_GT(x.programPid(), 0);
      ::kill(x.programPid(), SIGTERM);
      break;
    }
    case Close::DestroyWindow:
      x.xdotool({"windowclose", "%w"});
      break;
    case Close::KillConnection:
      x.xdotool({"windowkill", "%w"});
      break;
  }
  // (A slow save takes two delayed flushes, the file's and its folder's.)
  const std::optional<int> status = x.program().wait(8s);
  ASSERT_TRUE(status) << "still running 5 s after it was closed; " << x.programLog();
  // Told to close, it ends as the user asked; the display gone from under it, it ends with the
  // failure of its display connection, never with a signal of its own (a crash).
  if (m.close == Close::Terminate || m.close == Close::TerminateDuringSlowSave) {
    EXPECT_EQ(*status, 0) << x.programLog();
  } else {
    EXPECT_LT(*status, 128) << x.programLog();
  }

  const std::string after = readFile(dir / "Tonalvia.dat");
  if (m.close == Close::TerminateDuringSlowSave) {
    EXPECT_EQ(after, saved) << "the save that had begun was not completed";
  } else if (m.closeAtOnce) {
    EXPECT_TRUE(after == settings || after == saved) << "a partial settings file";
  } else {
    EXPECT_EQ(after, settings) << "the settings file was changed";
  }
  EXPECT_EQ(strayFiles(dir, {"Tonalvia.dat", "xvfb.log", "tonalvia.log", "grab.ppm"}),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Moments, WindowClosed, ::testing::ValuesIn(kMoments),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace tonalvia::test
