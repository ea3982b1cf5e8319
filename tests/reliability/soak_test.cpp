// Long use in virtual time: half an hour of the generator with the arrow keys held (a repeat every
// 30 ms), 200 hearing tests, 1000 round trips through every menu. A long run must hold no more
// memory at its end than early on, keep the tone timing of its first minutes to the end, end
// without a failure report, and leave the screen and the settings file as a short run does.
//
// The replay tool needs a few seconds of real time for all three; they run with the suite, in the
// sanitizer build too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

// The end of a run may hold this much more than its beginning (allocator noise).
constexpr long kAllowedGrowthKiB = 1024;

struct SoakRun {
  ProcessResult run;
  fs::path dir;
};

SoakRun soak(const std::string& settingsFile, const std::string& script) {
  SoakRun r;
  r.dir = makeTempDir("soak");
  writeFile(r.dir / "Tonalvia.dat", readFile(fixture("reliability", settingsFile)));
  writeFile(r.dir / "script.txt", script);
  // In a sanitizer build, freed memory would be held back for a while to catch late uses; that
  // would look like growth. Besides the shared quarantine, each thread keeps up to a megabyte of
  // freed blocks of its own before it hands them on: the resident set climbs by that much and
  // drops again, as large as the growth allowed. Neither holds anything back here, so the
  // resident set follows the memory in use.
  const char* asan = std::getenv("ASAN_OPTIONS");
  r.run = runProcess({replayTool().string(), "script.txt"}, r.dir, std::chrono::minutes(10),
                     {std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                      ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"});
  return r;
}

void expectCleanEnd(const SoakRun& r) {
  EXPECT_FALSE(r.run.timedOut);
  EXPECT_EQ(r.run.exitStatus, 0) << r.run.err;
  EXPECT_EQ(r.run.err, "") << "a failure report";
  EXPECT_EQ(r.run.out.rfind("script ended at ", 0), 0u) << r.run.out;
}

// The replay tool parses its whole script before the program starts, so a longer script needs
// more memory from the start: growth is measured within one run, between the largest resident
// set of its second tenth (start-up done) and that of its last tenth.
void expectNoGrowth(const SoakRun& r) {
  long early = 0, late = 0;
  for (const ProcessResult::RssSample& s : r.run.rss) {
    if (s.seconds >= 0.1 * r.run.seconds && s.seconds < 0.2 * r.run.seconds)
      early = std::max(early, s.kiB);
    if (s.seconds >= 0.9 * r.run.seconds) late = std::max(late, s.kiB);
  }
  ASSERT_GT(early, 0) << "the run was too short to be measured (" << r.run.seconds << " s)";
  ASSERT_GT(late, 0) << "the run was too short to be measured (" << r.run.seconds << " s)";
  EXPECT_LE(late, early + kAllowedGrowthKiB)
      << "resident " << early << " KiB early in the run, " << late << " KiB at its end";
  ::testing::Test::RecordProperty("rss_kib_early", std::to_string(early));
  ::testing::Test::RecordProperty("rss_kib_late", std::to_string(late));
  ::testing::Test::RecordProperty("peak_rss_kib", std::to_string(r.run.maxRssKiB));
  ::testing::Test::RecordProperty("real_seconds", std::to_string(r.run.seconds));
}

// ---- The generator ---------------------------------------------------------------------------

// One minute of held keys, 2000 repeats 30 ms apart: up, wider steps, down, narrower steps.
std::string generatorMinute() {
  std::string s;
  auto hold = [&s](const char* key, int repeats) {
    for (int i = 0; i < repeats; ++i) s += std::string("key ") + key + "\nwait 0.03\n";
  };
  hold("UP", 600);
  hold("RIGHT", 100);
  hold("DOWN", 600);
  hold("LEFT", 100);
  hold("UP", 300);
  hold("DOWN", 300);
  return s;
}

// A picture during start-up: the first one sets up the picture writer, whose memory stays with
// the process, and would otherwise count as growth in the last tenth, where the run's only
// picture is taken.
constexpr const char* kFirstPicture = "shot first.png\n";

std::string generatorScript(int minutes) {
  std::string s = std::string("tones t.txt\nwait 4.5\n") + kFirstPicture + "key 3\nwait 1\n";
  const std::string minute = generatorMinute();
  for (int m = 0; m < minutes; ++m) s += minute;
  return s + "key ESC\nwait 1\nshot end.png\n";
}

// Tone units of the sound calls logged in [from, to) seconds, and whether any call failed.
struct ToneCount {
  long units = 0;
  bool failed = false;
};
ToneCount toneUnits(const fs::path& log, double from, double to) {
  std::ifstream in(log);
  ToneCount c;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double t = 0;
    std::string kind, hz, ticks, divisor;
    long units = 0;
    fields >> t >> kind;
    if (kind == "fail") c.failed = true;
    if (kind != "sound" || t < from || t >= to) continue;
    fields >> hz >> ticks >> divisor >> units;
    c.units += units;
  }
  return c;
}

TEST(Soak, HalfAnHourOfTheGeneratorWithKeysHeld) {
  const SoakRun shortRun = soak("soak.dat", generatorScript(1));
  const SoakRun longRun = soak("soak.dat", generatorScript(30));
  expectCleanEnd(shortRun);
  expectCleanEnd(longRun);
  expectNoGrowth(longRun);
  // While up or down is held the generator keeps the tone queue full: the tones queued add up to
  // the time they take (18.2065 ticks of 32 units per second), in the first minute as in the last.
  const double unitsPerMinute = 60 * 18.20648193359375 * 32;
  const ToneCount first = toneUnits(longRun.dir / "t.txt", 10, 70);
  const ToneCount last = toneUnits(longRun.dir / "t.txt", 1745, 1805);
  // Right and left change only the step width and queue nothing: a tenth of each minute the queue
  // runs dry once it has played out.
  EXPECT_NEAR(first.units, 0.9 * unitsPerMinute, 200);
  // Each minute holds the same keys: the same sound, to the length of a full queue.
  EXPECT_NEAR(last.units, first.units, 32);
  EXPECT_FALSE(last.failed || first.failed) << "a sound call failed";
  // Back in the main menu at the end, both times with the same picture.
  EXPECT_EQ(readShot(longRun.dir / "end.png").pixels, readShot(shortRun.dir / "end.png").pixels);
}

// ---- Hearing tests ------------------------------------------------------------------------------

// A wait of n clock ticks exactly. Keys pressed on the tick grid meet every test at the same point
// of its sweep: a pass's pause ends on a tick, so a key a whole number of ticks later always
// comes the same number of tones into the sweep, in the first test as in the two hundredth.
std::string waitTicks(int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "wait %.15Lf\n", n * 65536.0L / 1193180.0L);
  return buf;
}

// One test from the main menu's key 1: ENTER starts it, each pass is answered `answer` ticks
// after its start (the fourth 18 ticks later, after its extra pause of a second), or not at all;
// then the result menu's key. With steps of 100 Hz a sweep lasts 5.3 ticks after the pause of 36.
std::string hearingTest(int number, int answer, bool missed, const char* resultKey) {
  std::string s = "key ENTER\n";
  for (int pass = 0; pass < 5; ++pass) {
    if (missed) {
      s += waitTicks(55);
      break;
    }
    s += waitTicks(answer + (pass == 3 ? 18 : 0)) + "key ENTER\n";
  }
  return s + waitTicks(18) + "shot result-" + std::to_string(number) + ".png\nkey " + resultKey +
         "\n" + waitTicks(9);
}

// Tests in a cycle of four: an early answer, a later one, a missed tone, and one through the main
// menu (key 9, then 1 again).
std::string hearingScript(int tests) {
  std::string s = waitTicks(82) + "key 1\n" + waitTicks(9);
  for (int t = 0; t < tests; ++t) {
    switch (t % 4) {
      case 0:
        s += hearingTest(t, 38, false, "1");
        break;
      case 1:
        s += hearingTest(t, 40, false, "1");
        break;
      case 2:
        s += hearingTest(t, 0, true, "1");
        break;
      default:
        s += hearingTest(t, 38, false, "9") + "key 1\n" + waitTicks(9);
        break;
    }
  }
  return s;
}

TEST(Soak, TwoHundredHearingTests) {
  const SoakRun longRun = soak("soak.dat", hearingScript(200));
  expectCleanEnd(longRun);
  expectNoGrowth(longRun);
  // Tests of the same kind show the same result screen, the first four as the last four: the
  // same frequencies recorded to the hertz, the same evaluation.
  for (int t = 0; t < 4; ++t) {
    const auto name = [](int n) { return "result-" + std::to_string(n) + ".png"; };
    EXPECT_EQ(readShot(longRun.dir / name(196 + t)).pixels, readShot(longRun.dir / name(t)).pixels)
        << "test " << 197 + t;
  }
}

// ---- Round trips through every menu ------------------------------------------------------------

// From the main menu: the cursor around, both notice pages, the generator with a step up, every
// item of the settings menu (values typed in the number dialogs, a save on leaving), and a hearing
// test that misses its tone. The settings stay as the fixture has them.
std::string roundTrip() {
  return "key UP LEFT DOWN RIGHT\nwait 0.3\n"
         "key 2\nwait 0.3\nkey x\nwait 0.3\nkey x\nwait 0.3\n"
         "key 3\nwait 0.5\nkey UP\nwait 0.3\nkey ESC\nwait 0.3\n"
         "key 4\nwait 0.3\nkey 1\nwait 0.3\nkey 2\nwait 0.3\n"
         "key 2\nwait 0.3\ntype 700\nkey ENTER\nwait 0.3\n"
         "key 3\nwait 0.3\ntype 100\nkey ENTER\nwait 0.3\n"
         "key 4\nwait 0.3\ntype .01\nkey ENTER\nwait 0.3\n"
         "key 5\nwait 0.3\nkey ENTER\nwait 0.3\nkey 9\nwait 0.3\n"
         "key 1\nwait 0.3\nkey ENTER\nwait 3.5\nkey 9\nwait 0.3\n";
}

std::string roundTripScript(int trips) {
  std::string s = std::string("wait 4.5\n") + kFirstPicture;
  for (int t = 0; t < trips; ++t) s += roundTrip();
  return s + "shot end.png\n";
}

TEST(Soak, AThousandRoundTripsThroughEveryMenu) {
  const SoakRun shortRun = soak("soak.dat", roundTripScript(20));
  const SoakRun longRun = soak("soak.dat", roundTripScript(1000));
  expectCleanEnd(shortRun);
  expectCleanEnd(longRun);
  expectNoGrowth(longRun);
  // The same main menu, cursor in the same place, and the same settings file after 20 and 1000.
  EXPECT_EQ(readShot(longRun.dir / "end.png").pixels, readShot(shortRun.dir / "end.png").pixels);
  EXPECT_EQ(readFile(longRun.dir / "Tonalvia.dat"), readFile(shortRun.dir / "Tonalvia.dat"));
}

}  // namespace
}  // namespace tonalvia::test
