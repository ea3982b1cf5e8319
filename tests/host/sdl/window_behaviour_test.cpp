// The window as a user meets it, under a virtual X display: a key held down is one answer, each
// ear hears exactly its share of a recorded session, a window made far too large by someone else
// is sized back and keeps working, F12's picture is named in the title for a while, and without
// a display the program says so and ends at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/test_support.h"
#include "support/window_harness.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WindowBehaviour : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("window-behaviour");
    std::string skip;
    if (!x_.start(dir_, 1600, 1200, skip)) GTEST_SKIP() << skip;
    writeFile(dir_ / "Tonalvia.dat", deliveredSettings());
  }

  // The program in the test's folder with `env` and `args`, at its main menu, focused.
  void startAtMainMenu(std::vector<std::string> env, const std::vector<std::string>& args = {}) {
    // In a sanitizer build the display's client libraries leave allocations behind at exit.
    if (!std::getenv("LSAN_OPTIONS")) env.push_back("LSAN_OPTIONS=detect_leaks=0");
    std::string error;
    ASSERT_TRUE(x_.launch(env, error, {}, args)) << error;
    const ReplayRun menu = runReplay("wait 4.5\nshot menu.png\n");
    ASSERT_TRUE(x_.waitFor(readShot(menu.file("menu.png")), 30s)) << x_.programLog();
    ASSERT_TRUE(x_.xdotool({"windowfocus", "--sync", "%w"}));
  }

  fs::path dir_;
  WindowHarness x_;
};

// X repeats a held key after 660 ms, 25 times a second. Before the repeats were marked, SPACE held
// for 4 s about 10 s into pass 1 answered passes 2 and 3 too, at about 20 kHz.
TEST_F(WindowBehaviour, AKeyHeldDownAnswersOnePass) {
  // The screen stands still while a pass sweeps; it shows which passes have been answered.
  const ReplayRun replay = runReplay(
      "wait 4.5\nkey 1\nwait 1\nshot start.png\nkey ENTER\nwait 10\nkey SPACE\nwait 5\n"
      "shot one.png\n");
  ASSERT_EQ(replay.exitStatus, 0) << replay.err;
  startAtMainMenu({"SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(x_.xdotool({"type", "1"}));
  ASSERT_TRUE(x_.waitFor(readShot(replay.file("start.png")), 20s)) << x_.programLog();
  ASSERT_TRUE(x_.xdotool({"key", "Return"}));
  std::this_thread::sleep_for(10s);
  ASSERT_TRUE(x_.xdotool({"keydown", "space"}));
  std::this_thread::sleep_for(4s);
  ASSERT_TRUE(x_.xdotool({"keyup", "space"}));
  const Shot one = readShot(replay.file("one.png"));
  EXPECT_EQ(x_.waitForMismatches(one, 5s), 0) << "pass 1 answered only; " << x_.programLog();
  // Pass 2 goes on sweeping: nobody answered it.
  std::this_thread::sleep_for(3s);
  const auto later = x_.grab();
  ASSERT_TRUE(later);
  EXPECT_EQ(WindowHarness::mismatches(one, *later), 0) << "a later pass ended without a key";
}

// Frames of the recording (32-bit floats, left and right) and how they are shared between the
// ears, from the start on: left only, then right only, then both alike.
struct EarPhases {
  std::size_t leftOnly = 0, rightOnly = 0, both = 0;  // frames that sound in each phase
  std::size_t failedAt = SIZE_MAX;                    // the first frame that fits no phase left
};

EarPhases earPhases(const std::string& raw) {
  EarPhases p;
  const std::size_t frames = raw.size() / 8;
  int phase = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    std::uint32_t l, r;
    std::memcpy(&l, raw.data() + 8 * i, 4);
    std::memcpy(&r, raw.data() + 8 * i + 4, 4);
    // Bit patterns: the silent side must be +0.0 exactly, the both side equal bit for bit.
    if (phase == 0 && r != 0) phase = 1;
    if (phase == 1 && l != 0) phase = 2;
    if (phase == 2 && l != r) {
      p.failedAt = i;
      return p;
    }
    if (phase == 0 && l != 0) ++p.leftOnly;
    if (phase == 1 && r != 0) ++p.rightOnly;
    if (phase == 2 && l != 0) ++p.both;
  }
  return p;
}

TEST_F(WindowBehaviour, EachEarHearsExactlyItsShare) {
  startAtMainMenu({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir_ / "audio.raw").string()},
                  {"--ear", "left"});
  EXPECT_EQ(x_.title(), "Tonalvia — linkes Ohr");
  // The generator's tone sounds from an arrow key to the next key; the ear keys never reach the
  // program, so it sounds on.
  ASSERT_TRUE(x_.xdotool({"type", "3"}));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(x_.xdotool({"key", "Up"}));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(x_.xdotool({"key", "ctrl+r"}));
  EXPECT_EQ(x_.waitForTitle("Tonalvia — rechtes Ohr", 5s), "Tonalvia — rechtes Ohr");
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(x_.xdotool({"key", "ctrl+b"}));
  EXPECT_EQ(x_.waitForTitle("Tonalvia", 5s), "Tonalvia");
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(x_.xdotool({"key", "Escape"}));
  std::this_thread::sleep_for(500ms);
  x_.program().signal(SIGTERM);
  ASSERT_TRUE(x_.program().wait(10s)) << x_.programLog();

  const EarPhases p = earPhases(readFile(dir_ / "audio.raw"));
  EXPECT_EQ(p.failedAt, SIZE_MAX) << "a frame that is not exactly one ear's or both alike";
  // About 1.5 s each at 48 kHz; at least a second of each.
  EXPECT_GT(p.leftOnly, 48000u);
  EXPECT_GT(p.rightOnly, 48000u);
  EXPECT_GT(p.both, 48000u);
}

TEST_F(WindowBehaviour, AHugeWindowIsSizedBackAndKeepsWorking) {
  startAtMainMenu({"SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(x_.xdotool({"windowsize", "%w", "32767", "32767"}));
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(x_.program().running()) << x_.programLog();
  // Back on the screen as a whole, so that a screenshot shows all of it.
  ASSERT_TRUE(x_.xdotool({"windowmove", "--sync", "%w", "0", "0"}));
  const ReplayRun notice = runReplay("wait 4.5\nkey 2\nwait 1\nshot notice.png\n");
  ASSERT_TRUE(x_.xdotool({"type", "2"}));
  EXPECT_EQ(x_.waitForMismatches(readShot(notice.file("notice.png")), 20s), 0) << x_.programLog();
  // No larger than the display (1600 x 1200).
  const auto g = x_.grab();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 1600);
  EXPECT_EQ(g->height, 1200);
}

TEST_F(WindowBehaviour, F12NamesThePictureInTheTitleForAWhile) {
  const fs::path pictures = dir_ / "Bilder";
  fs::create_directory(pictures);
  startAtMainMenu({"SDL_AUDIODRIVER=dummy", "TONALVIA_PICTURES_DIR=" + pictures.string()},
                  {"--ear", "right"});
  EXPECT_EQ(x_.title(), "Tonalvia — rechtes Ohr — Ton aus");
  ASSERT_TRUE(x_.xdotool({"key", "F12"}));
  std::vector<fs::path> saved;
  for (int i = 0; i < 100 && saved.empty(); ++i) {
    std::this_thread::sleep_for(50ms);
    for (const auto& e : fs::directory_iterator(pictures)) saved.push_back(e.path());
  }
  ASSERT_EQ(saved.size(), 1u) << x_.programLog();
  // The picture's name in place of the rest, then the title as it was.
  const std::string named = "Tonalvia — " + saved.front().filename().string();
  EXPECT_EQ(x_.waitForTitle(named, 2s), named);
  EXPECT_EQ(x_.waitForTitle("Tonalvia — rechtes Ohr — Ton aus", 6s),
            "Tonalvia — rechtes Ohr — Ton aus");
}

// A pictures folder that is not there: the title says so, and standard error says which file and
// why, the folder's name quoted with its control bytes made visible (it comes from the
// environment, and a raw escape in it would act on the terminal).
TEST_F(WindowBehaviour, F12IntoAMissingFolderSaysWhyWithTheNameVisible) {
  const fs::path pictures = dir_ / "fehlt\x1b[2J";
  startAtMainMenu({"SDL_AUDIODRIVER=dummy", "TONALVIA_PICTURES_DIR=" + pictures.string()});
  ASSERT_TRUE(x_.xdotool({"key", "F12"}));
  EXPECT_EQ(x_.waitForTitle("Tonalvia — Bild nicht gespeichert", 5s),
            "Tonalvia — Bild nicht gespeichert");
  const std::string log = x_.programLog();
  EXPECT_NE(log.find("tonalvia: cannot write " + dir_.string() + "/fehlt\\x1b[2J/tonalvia-"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(pictures));
}

TEST(NoDisplay, SaysSoAndEndsAtOnce) {
  if (!fs::exists(windowProgram())) GTEST_SKIP() << "the window program is not built";
  const fs::path dir = makeTempDir("no-display");  // no settings file either
  // No display named, and one named where no server listens.
  const std::vector<std::vector<std::string>> envs = {
      {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"},
      {"-u", "WAYLAND_DISPLAY", "DISPLAY=:7391"},
  };
  for (const auto& env : envs) {
    std::vector<std::string> args = {"/usr/bin/env", "-u", "SDL_VIDEODRIVER"};
    args.insert(args.end(), env.begin(), env.end());
    args.push_back(windowProgram().string());
    const auto start = Clock::now();
    const ProcessResult r = runProcess(args, dir, 30s);
    EXPECT_FALSE(r.timedOut) << env.back();
    EXPECT_LT(Clock::now() - start, 10s) << env.back();
    EXPECT_EQ(r.exitStatus, 1) << env.back();
    EXPECT_NE(r.err.find("tonalvia: cannot open a window: no display"), std::string::npos)
        << env.back() << ": " << r.err;
  }
}

}  // namespace
}  // namespace tonalvia::test
