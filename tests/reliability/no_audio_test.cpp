// The window program without a sound device: SDL's dummy driver (a device that plays nothing,
// chosen on purpose) and a driver that does not exist (no device at all, so the program consumes
// its tone queue itself, and a notice before the program starts says that nothing will be
// heard). Either way the title says so, a pass of the hearing test takes the time it takes with
// sound, within a few per cent (the replay tool's virtual time is the measure), and every section
// still works: the same keys give the same pictures as in the replay tool, item 9 ends the
// program with status 0, and the settings file comes out as the replay tool writes it.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/window_harness.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A sweep in steps of 5 Hz (3400 tones of one tone unit): a pass takes about 8 s.
std::string fastSweep() {
  return readFile(fixture("reliability", "fast-sweep.dat"));
}

// After the missed tone (no key during the first pass): back to the main menu, the generator with
// two steps up, the two notice pages, the settings menu left at once (a save), and each picture
// compared. xdotool's keys, the replay tool's, and how long the replay waits before its shot.
struct Step {
  std::vector<std::string> xdotool;
  std::string replayKeys;
  double wait;
};
const Step kSections[] = {
    {{"type", "9"}, "key 9", 0.5},         {{"type", "3"}, "key 3", 1},
    {{"key", "Up", "Up"}, "key UP UP", 1}, {{"key", "Escape"}, "key ESC", 1},
    {{"type", "2"}, "key 2", 1},           {{"type", "x"}, "key x", 1},
    {{"type", "x"}, "key x", 1},           {{"type", "4"}, "key 4", 1},
    {{"type", "9"}, "key 9", 1},
};

// The replay tool's run of the same keys: pictures of the main menu (shot "menu"), of the
// instruction screen (shot "start"), of
// the missed-tone screen (shot "missed", at `missedAt` seconds after ENTER) and after each step.
std::string replayScript(double missedAt) {
  std::string s = "wait 4.5\nshot menu.png\nkey 1\nwait 0.5\nshot start.png\nkey ENTER\nwait " +
                  std::to_string(missedAt) + "\nshot missed.png\n";
  int n = 0;
  for (const Step& step : kSections)
    s += step.replayKeys + "\nwait " + std::to_string(step.wait) + "\nshot step" +
         std::to_string(n++) + ".png\n";
  return s + "key 9\nwait 1\n";
}

// How long after ENTER the missed-tone screen appears in virtual time, to 10 ms: shots every 10 ms
// over the stretch where the last tone of the sweep was queued; the first one that shows the
// screen as it stays.
double missedToneScreenAfterEnter(const std::string& settings) {
  const ReplayRun log =
      runReplay("tones t.txt\nwait 4.5\nkey 1\nwait 0.5\nkey ENTER\nwait 12\n", settings);
  const std::string tones = readFile(log.file("t.txt"));
  const std::size_t beep = tones.rfind(" beep");
  const std::size_t lineStart = tones.rfind('\n', beep) + 1;
  const double beepAt = std::stod(tones.substr(lineStart, beep - lineStart)) - 5.0;
  std::string script = "wait 5\n";
  const double from = beepAt - 0.1;
  script += "wait " + std::to_string(from) + "\n";
  for (int i = 0; i <= 100; ++i) script += "shot s" + std::to_string(i) + ".png\nwait 0.01\n";
  script += "shot last.png\n";
  const ReplayRun shots =
      runReplay("wait 4.5\nkey 1\nwait 0.5\nkey ENTER\n" + script.substr(7), settings);
  const Shot last = readShot(shots.file("last.png"));
  for (int i = 0; i <= 100; ++i)
    if (readShot(shots.file("s" + std::to_string(i) + ".png")).pixels == last.pixels)
      return from + 0.01 * i;
  return -1;
}

struct Driver {
  const char* name;
  bool notice;  // a notice waits for a key before the program starts
};
void PrintTo(const Driver& d, std::ostream* os) {
  *os << d.name;
}

class NoAudioDevice : public ::testing::TestWithParam<Driver> {};

TEST_P(NoAudioDevice, SameTimingAndEverySectionWorks) {
  const std::string settings = fastSweep();
  const double expected = missedToneScreenAfterEnter(settings);
  ASSERT_GT(expected, 7.0);

  const fs::path reference = makeTempDir("no-audio-reference");
  writeFile(reference / "Tonalvia.dat", settings);
  const ProcessResult replay = runReplayIn(reference, replayScript(expected + 0.5));
  ASSERT_EQ(replay.exitStatus, 0) << replay.err;

  const fs::path dir = makeTempDir("no-audio");
  WindowHarness x;
  std::string skip;
  if (!x.start(dir, 700, 540, skip)) GTEST_SKIP() << skip;
  writeFile(dir / "Tonalvia.dat", settings);
  std::string error;
  ASSERT_TRUE(x.launch({std::string("SDL_AUDIODRIVER=") + GetParam().name}, error)) << error;
  ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", "%w"}));
  EXPECT_EQ(x.waitForTitle("Tonalvia — Ton aus", 10s), "Tonalvia — Ton aus");
  if (GetParam().notice) {
    // The notice is no screen of the program's: the start screen comes only after a key.
    const ReplayRun started = runReplay("wait 1\nshot start.png\n", settings);
    const Shot startScreen = readShot(started.file("start.png"));
    EXPECT_GT(x.waitForMismatches(startScreen, 2s), 0) << "no notice; " << x.programLog();
    ASSERT_TRUE(x.xdotool({"key", "--window", "%w", "space"}));
    ASSERT_TRUE(x.waitFor(startScreen, 20s))
        << "the key did not end the notice; " << x.programLog();
  }
  ASSERT_TRUE(x.waitFor(readShot(reference / "menu.png"), 60s)) << x.programLog();
  ASSERT_TRUE(x.xdotool({"type", "--window", "%w", "1"}));
  ASSERT_TRUE(x.waitFor(readShot(reference / "start.png"), 60s)) << x.programLog();

  // The pass: from ENTER to the missed-tone screen. The key reaches the program while xdotool
  // runs, and the screen appears after the last screenshot that did not show it began and
  // before the first that did ended; on a busy machine each of these takes a while. The pass
  // is too fast only when even the longest it can have taken is short, and too slow only when
  // even the shortest is long.
  const Shot missed = readShot(reference / "missed.png");
  const auto beforeEnter = Clock::now();
  ASSERT_TRUE(x.xdotool({"key", "--window", "%w", "Return"}));
  const auto afterEnter = Clock::now();
  auto lastMiss = afterEnter;
  std::optional<Clock::time_point> seenAt;
  while (!seenAt && Clock::now() - afterEnter < 30s) {
    const auto before = Clock::now();
    const auto g = x.grab();
    if (!g) continue;  // a screenshot that failed tells nothing
    if (WindowHarness::mismatches(missed, *g) == 0)
      seenAt = Clock::now();
    else
      lastMiss = before;
  }
  ASSERT_TRUE(seenAt) << "the missed-tone screen never appeared; " << x.programLog();
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  const double longest = seconds(*seenAt - beforeEnter);
  const double shortest = seconds(lastMiss - afterEnter);
  // The program takes the key from its event queue within a few milliseconds.
  EXPECT_GE(longest, expected * 0.97) << "the pass ran fast without sound";
  EXPECT_LE(shortest, expected * 1.03 + 0.1) << "the pass ran slow without sound";
  RecordProperty("pass_seconds_window_shortest", std::to_string(shortest));
  RecordProperty("pass_seconds_window_longest", std::to_string(longest));
  RecordProperty("pass_seconds_virtual", std::to_string(expected));

  int n = 0;
  for (const Step& step : kSections) {
    std::vector<std::string> args = step.xdotool;
    args.insert(args.begin() + 1, {"--window", "%w"});
    ASSERT_TRUE(x.xdotool(args));
    const std::string shot = "step" + std::to_string(n++) + ".png";
    ASSERT_TRUE(x.waitFor(readShot(reference / shot), 20s))
        << "after " << step.replayKeys << "; " << x.programLog();
  }
  // The window goes with the key: xdotool, still sending the key's release to it, may find it
  // gone and fail. Whether and how the program ended is what counts.
  x.xdotool({"type", "--window", "%w", "9"});
  const std::optional<int> status = x.program().wait(10s);
  ASSERT_TRUE(status) << "item 9 did not end the program";
  EXPECT_EQ(*status, 0) << x.programLog();
  EXPECT_EQ(readFile(dir / "Tonalvia.dat"), readFile(reference / "Tonalvia.dat"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoAudioDevice,
                         ::testing::Values(Driver{"dummy", false}, Driver{"nonexistent", true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace tonalvia::test
