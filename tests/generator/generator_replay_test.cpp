// The frequency generator end to end: the replay tool enters it from the first main menu with the
// key "3" and presses arrows at chosen clock ticks; the checks read the counters, the knob and the
// needle from the shots, the tones from the tone log and the sound from the WAV.
//
// Timing: the start screen stands until tick 73, so the generator is entered at tick 80.2 and
// switches its timer on then. The timer's interval is 2 ticks, so it fires at the boundaries of
// ticks 82, 84, 86, ...; keys are pressed 0.3 ticks or more away from any boundary. The first
// tick after entry (82) always sees the entry's own count of the step width and sets the
// increment to 10; the second (84) sees a quiet interval and sets it to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console/time.h"
#include "generator/generator_checks.h"
#include "support/test_support.h"

namespace tonalvia::test {
namespace {

constexpr double kToneUnitSeconds = 1.0 / (kTicksPerSecond * 32);

Shot shotOf(const ReplayRun& run, std::string_view name) {
  return readShot(run.file(name));
}

ReplayRun replay(const Script& script) {
  ReplayRun run = runReplay(script.text());
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  return run;
}

// All calls are sound calls of one tone unit at this frequency, close enough together that the
// queue (32 units) never runs empty between them.
::testing::AssertionResult continuousTone(const std::vector<ToneLine>& calls, int hz) {
  if (calls.empty()) return ::testing::AssertionFailure() << "no tone at all";
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const ToneLine& c = calls[i];
    if (c.kind != "sound" || c.hz != hz || c.units != 1 || c.divisor != 1193182 / hz) {
      return ::testing::AssertionFailure()
             << "call " << i << " at " << c.time << " s: " << c.kind << " " << c.hz << " Hz, "
             << c.units << " units, divisor " << c.divisor;
    }
    if (i > 0 && c.time - calls[i - 1].time > 2 * kToneUnitSeconds) {
      return ::testing::AssertionFailure() << "gap before the call at " << c.time << " s";
    }
  }
  return ::testing::AssertionSuccess();
}

// The tone of an up or down press at pressTick that lasts until the next key at endTick: it
// starts at the press, the queued units cover the whole time, and the calls stop at the key.
void expectToneUntilKey(const std::vector<ToneLine>& log, double pressTick, double endTick,
                        int hz) {
  const auto calls = tonesBetween(log, pressTick, endTick);
  ASSERT_TRUE(continuousTone(calls, hz)) << "between ticks " << pressTick << " and " << endTick;
  EXPECT_LT(calls.front().time - secondsAtTick(pressTick), 0.001);
  const double span = secondsAtTick(endTick) - calls.front().time;
  EXPECT_GE(static_cast<double>(calls.size()) * kToneUnitSeconds, span);
  EXPECT_LT(secondsAtTick(endTick) - calls.back().time, 2 * kToneUnitSeconds);
}

// ---- Entry, one up press, a letter ---------------------------------------------------------

class EntryAndUp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Script s("tones tones.log\n");
    enterGenerator(s, 80.2).atTick(83).shot("entry.png");
    s.atTick(84.3).keys("UP").atTick(84.6).shot("up.png");
    s.atTick(90.3).keys("a").atTick(90.6).shot("letter.png").atTick(92);
    run_ = new ReplayRun(replay(s));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  static ReplayRun* run_;
};
ReplayRun* EntryAndUp::run_ = nullptr;

TEST_F(EntryAndUp, EntryShowsTheInitialValuesAndNoTone) {
  const Shot entry = shotOf(*run_, "entry.png");
  EXPECT_EQ(readFrequencyCounter(entry), "00100");
  EXPECT_EQ(readStepCounter(entry), "010");
  EXPECT_EQ(knobLeft(entry), 80);
  EXPECT_TRUE(needleTo(entry, 287, 290));  // step width 10: turned by 60 degrees (60.5 to even)
  EXPECT_TRUE(tonesBetween(readToneLog(run_->file("tones.log")), 0, 84.3).empty());
}

TEST_F(EntryAndUp, FrameStopsAtTheBadCharacterAndTheMenuCursorIsGone) {
  const Shot entry = shotOf(*run_, "entry.png");
  // The frame string draws two rectangles, then fails at its "'": the outer three never appear.
  EXPECT_EQ(entry.at(30, 30), 15);
  EXPECT_EQ(entry.at(610, 200), 8);
  EXPECT_EQ(entry.at(29, 29), 15);
  EXPECT_EQ(entry.at(611, 200), 8);
  EXPECT_EQ(entry.at(300, 451), 8);
  EXPECT_EQ(entry.at(29, 200), 15);
  EXPECT_EQ(entry.at(28, 200), 0);
  EXPECT_EQ(entry.at(300, 28), 0);
  EXPECT_EQ(entry.at(612, 200), 0);
  // The failure handler put the menu cursor on the screen; the last step of the build took it
  // off again, so none of its colour-12 frame is left.
  EXPECT_EQ(std::count(entry.pixels.begin(), entry.pixels.end(), 12), 0);
}

TEST_F(EntryAndUp, EntryScreenMatchesTheReviewedPicture) {
  EXPECT_TRUE(matchesPicture(run_->file("entry.png"), fixture("generator", "entry.png")));
}

TEST_F(EntryAndUp, UpRedrawsOnlyTheTensCellAndSoundsUntilTheNextKey) {
  const Shot entry = shotOf(*run_, "entry.png");
  const Shot up = shotOf(*run_, "up.png");
  EXPECT_EQ(readFrequencyCounter(up), "00110");
  EXPECT_EQ(readStepCounter(up), "010");
  const Difference d = differenceAround(entry, up, 370, 79, 430, 162);  // the tens cell
  EXPECT_GT(d.inside, 0);
  EXPECT_EQ(d.outside, 0);

  const auto log = readToneLog(run_->file("tones.log"));
  expectToneUntilKey(log, 84.3, 90.3, 110);
}

TEST_F(EntryAndUp, ALetterSilencesTheToneAndChangesNothingElse) {
  EXPECT_TRUE(samePicture(shotOf(*run_, "up.png"), shotOf(*run_, "letter.png")));
  const auto log = readToneLog(run_->file("tones.log"));
  EXPECT_TRUE(tonesBetween(log, 90.3, 1e9).empty());
}

// ---- Down presses down to the lower limit ---------------------------------------------------

TEST(GeneratorFrequency, DownPressesStopAt37) {
  struct Row {
    const char* counter;
    int hz;
  };
  const std::vector<Row> rows = {{"00090", 90}, {"00080", 80}, {"00070", 70}, {"00060", 60},
                                 {"00050", 50}, {"00040", 40}, {"00037", 37}, {"00037", 37}};
  Script s("tones tones.log\n");
  enterGenerator(s);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double press = 84.3 + 2.0 * static_cast<double>(i);
    s.atTick(press).keys("DOWN").atTick(press + 0.5).shot("down" + std::to_string(i) + ".png");
  }
  const double last = 84.3 + 2.0 * static_cast<double>(rows.size());
  s.atTick(last).keys("x").atTick(last + 1);
  const ReplayRun run = replay(s);
  const auto log = readToneLog(run.file("tones.log"));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("press " + std::to_string(i + 1));
    EXPECT_EQ(readFrequencyCounter(shotOf(run, "down" + std::to_string(i) + ".png")),
              rows[i].counter);
    const double press = 84.3 + 2.0 * static_cast<double>(i);
    expectToneUntilKey(log, press, press + 2, rows[i].hz);
  }
}

// ---- High frequencies: the upper limit, and silence above the Nyquist frequency -------------

// Thirty-one right presses in one quiet interval raise the step width by 1 + 2 + ... + 31 from
// 10, clamped to 500. Then up presses in bursts: only the last press of a burst sounds its
// frequency (the others find the next key already waiting).
class HighFrequencies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string thirtyOneRights, ups20, ups28, ups18;
    for (int i = 0; i < 31; ++i) thirtyOneRights += i ? " RIGHT" : "RIGHT";
    auto ups = [](int n) {
      std::string k;
      for (int i = 0; i < n; ++i) k += i ? " UP" : "UP";
      return k;
    };
    Script s("audio sound.wav\ntones tones.log\n");
    enterGenerator(s);
    s.atTick(86.3).keys(thirtyOneRights).atTick(86.4).shot("step500.png");
    s.atTick(86.5).keys(ups(20));  // 10100 Hz, audible
    s.atTick(96.5).keys(ups(28));  // 24100 Hz: divisor 49, sounding 24350.6 Hz
    s.atTick(106.5).keys(ups(18)).atTick(107).shot("top.png");  // 33100, kept at 32767
    s.atTick(116.5).keys("UP").atTick(117).shot("top-again.png");
    s.atTick(126.5).keys("x").atTick(128);
    run_ = new ReplayRun(replay(s));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  static ReplayRun* run_;
};
ReplayRun* HighFrequencies::run_ = nullptr;

TEST_F(HighFrequencies, UpperLimitIsKeptAndSoundedAgain) {
  EXPECT_EQ(readStepCounter(shotOf(*run_, "step500.png")), "500");
  EXPECT_EQ(readFrequencyCounter(shotOf(*run_, "top.png")), "32767");
  EXPECT_TRUE(samePicture(shotOf(*run_, "top.png"), shotOf(*run_, "top-again.png")));
  const auto log = readToneLog(run_->file("tones.log"));
  expectToneUntilKey(log, 86.5, 96.5, 10100);
  expectToneUntilKey(log, 96.5, 106.5, 24100);
  expectToneUntilKey(log, 106.5, 116.5, 32767);
  expectToneUntilKey(log, 116.5, 126.5, 32767);
}

TEST_F(HighFrequencies, TonesAboveTheNyquistFrequencyAreSilent) {
  const Wav wav = readWav(run_->file("sound.wav"));
  ASSERT_EQ(wav.sampleRate, 48000);
  auto samples = [&](double fromTick, double toTick) {
    const auto a = static_cast<std::size_t>(secondsAtTick(fromTick) * wav.sampleRate);
    const auto b = static_cast<std::size_t>(secondsAtTick(toTick) * wav.sampleRate);
    return std::vector<float>(wav.samples.begin() + static_cast<std::ptrdiff_t>(a),
                              wav.samples.begin() + static_cast<std::ptrdiff_t>(b));
  };
  auto peak = [](const std::vector<float>& v) {
    float m = 0;
    for (float x : v) m = std::max(m, std::abs(x));
    return m;
  };
  ASSERT_GE(wav.samples.size(), static_cast<std::size_t>(secondsAtTick(126) * wav.sampleRate));
  // The audible tone plays, as a control.
  EXPECT_GT(peak(samples(88, 96)), 0.1f);
  // A full queue of the 10100 Hz tone (32 units, one tick) plays out after the key; from two ticks
  // later on nothing is heard while 24100 and 32767 Hz are queued.
  EXPECT_LT(peak(samples(98.5, 106.5)), 1e-5f);
  EXPECT_LT(peak(samples(106.5, 126.5)), 1e-5f);
}

// ---- The step width: acceleration, limits, needle and knob ----------------------------------

// Each row: keys pressed at a tick, then a shot; what the shot must show. A row whose keys are all
// refused must leave the screen exactly as the row before left it.
struct StepRow {
  double tick;
  const char* keys;
  const char* counter;  // the step-width counter
  int knob;             // the knob's left column, 70 + the clamped step width
  int tipX, tipY;       // the needle's tip, from the unclamped step width
  bool refused;
  const char* what;
};

// The increment at each press follows from the ticks (82: 10, 84: 1, then 1 after every quiet
// interval, 10 after a busy one) and grows by one with every accepted press in between.
const std::vector<StepRow> kStepRows = {
    {86.3, "RIGHT", "011", 81, 287, 290, false, "after a quiet interval: +1"},
    {86.5, "RIGHT", "013", 83, 287, 290, false, "same interval: +2"},
    {88.3, "RIGHT", "023", 93, 289, 286, false, "after a busy interval: +10"},
    {90.3, "RIGHT", "033", 103, 291, 284, false, "once per interval, like a held key: +10"},
    {92.3, "RIGHT", "043", 113, 293, 280, false, "again +10"},
    {92.5, "RIGHT", "054", 124, 295, 278, false, "same interval: +11 (49.5 degrees to 50)"},
    // Quiet from 94 to 98; then +1, -2, -3, ..., -10.
    {98.3, "RIGHT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT", "001", 71, 285, 294, false,
     "down to 1"},
    {98.5, "LEFT", "001", 71, 285, 294, true, "left at 1 does nothing"},
    // Quiet from 100 to 102; +1 ... +16, -17, +18 ... +32.
    {102.3,
     "RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT "
     "RIGHT LEFT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT "
     "RIGHT RIGHT",
     "495", 565, 427, 292, false, "up to 495"},
    {104.3, "RIGHT", "500", 570, 429, 294, false, "505 kept at 500, needle turned by -63"},
    {104.5, "RIGHT", "500", 570, 429, 294, true, "right at 500 does nothing"},
    // Quiet from 106 to 110; -1, -2, +3.
    {110.3, "LEFT LEFT RIGHT", "500", 570, 427, 292, false, "exactly 500: turned by -62"},
    // Quiet from 112 to 114; -1 ... -13, +14, -15 ... -23.
    {114.3,
     "LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT RIGHT LEFT LEFT LEFT LEFT "
     "LEFT LEFT LEFT LEFT LEFT",
     "252", 322, 357, 250, false, "252: straight up"},
    // Quiet from 116 to 120; -1, -2, +3, -4 ... -22.
    {120.3,
     "LEFT LEFT RIGHT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT "
     "LEFT LEFT LEFT LEFT",
     "005", 75, 287, 292, false, "down to 5"},
    {122.3, "LEFT", "000", 70, 285, 294, false, "5 - 10 = -5, kept at 0, needle turned by 64"},
    {122.5, "LEFT", "000", 70, 285, 294, true, "left at 0 does nothing"},
    {124.3, "RIGHT", "010", 80, 287, 290, false, "only right leaves 0, by +10"},
};

TEST(GeneratorStepWidth, AccelerationLimitsNeedleAndKnob) {
  Script s("tones tones.log\n");
  enterGenerator(s).atTick(86).shot("start.png");
  for (std::size_t i = 0; i < kStepRows.size(); ++i) {
    s.atTick(kStepRows[i].tick).keys(kStepRows[i].keys);
    s.atTick(kStepRows[i].tick + 0.1).shot("row" + std::to_string(i) + ".png");
  }
  s.atTick(126);
  const ReplayRun run = replay(s);
  Shot before = shotOf(run, "start.png");
  for (std::size_t i = 0; i < kStepRows.size(); ++i) {
    const StepRow& r = kStepRows[i];
    SCOPED_TRACE(std::string("tick ") + std::to_string(r.tick) + ": " + r.what);
    const Shot shot = shotOf(run, "row" + std::to_string(i) + ".png");
    EXPECT_EQ(readStepCounter(shot), r.counter);
    EXPECT_EQ(knobLeft(shot), r.knob);
    EXPECT_TRUE(needleTo(shot, r.tipX, r.tipY));
    EXPECT_EQ(readFrequencyCounter(shot), "00100");
    if (r.refused) {
      EXPECT_TRUE(samePicture(before, shot));
    }
    before = shot;
  }
  EXPECT_TRUE(readToneLog(run.file("tones.log")).empty());
}

// At step width 0 up and down sound the tone without changing the frequency.
TEST(GeneratorStepWidth, AtZeroUpAndDownSoundTheSameFrequency) {
  Script s("tones tones.log\n");
  enterGenerator(s);
  // Quiet from 84 to 86: -1, -2, -3, -4 (10 to 0); the next left is refused.
  s.atTick(86.3)
      .keys("LEFT LEFT LEFT LEFT")
      .atTick(86.5)
      .keys("LEFT")
      .atTick(86.6)
      .shot("zero.png");
  s.atTick(86.8).keys("UP").atTick(87.5).shot("up.png");
  s.atTick(88.5).keys("DOWN").atTick(89.5).shot("down.png");
  s.atTick(90.5).keys("x").atTick(91.5);
  const ReplayRun run = replay(s);
  const Shot zero = shotOf(run, "zero.png");
  EXPECT_EQ(readStepCounter(zero), "000");
  EXPECT_EQ(knobLeft(zero), 70);
  EXPECT_TRUE(needleTo(zero, 285, 294));
  EXPECT_TRUE(samePicture(zero, shotOf(run, "up.png")));
  EXPECT_TRUE(samePicture(zero, shotOf(run, "down.png")));
  const auto log = readToneLog(run.file("tones.log"));
  expectToneUntilKey(log, 86.8, 88.5, 100);
  expectToneUntilKey(log, 88.5, 90.5, 100);
}

// ---- Leaving: ESC, the timer off, the acceleration kept for the next visit -------------------

TEST(GeneratorLeaving, EscReturnsToTheMainMenuWithTheTimerOff) {
  Script s("audio sound.wav\ntones tones.log\n");
  enterGenerator(s);
  // Increment 1 after the quiet interval 82-84: 10 + 1 = 11, the increment is now 2.
  s.atTick(84.5).keys("RIGHT").atTick(84.6).keys("UP").atTick(84.8).shot("before-esc.png");
  s.atTick(85.3).keys("ESC").atTick(86.3).shot("menu.png");
  // Back again: entry counts one more (3). Had the timer run on in the main menu, its ticks
  // would have set the increment to 1 (entry: 2).
  s.atTick(100.2)
      .keys("3")
      .atTick(100.4)
      .keys("RIGHT")
      .atTick(100.6)
      .shot("again.png")
      .atTick(101.5);
  const ReplayRun run = replay(s);

  const Shot beforeEsc = shotOf(run, "before-esc.png");
  EXPECT_EQ(readStepCounter(beforeEsc), "011");
  EXPECT_EQ(readFrequencyCounter(beforeEsc), "00111");
  const Shot menu = shotOf(run, "menu.png");
  EXPECT_EQ(menu.at(55, 100), 14);  // the main menu's title frame
  EXPECT_EQ(menu.at(300, 300), 0);  // where the gauge face was
  const Shot again = shotOf(run, "again.png");
  EXPECT_EQ(readFrequencyCounter(again), "00100");
  EXPECT_EQ(readStepCounter(again), "013");

  const auto log = readToneLog(run.file("tones.log"));
  expectToneUntilKey(log, 84.6, 85.3, 111);
  EXPECT_TRUE(tonesBetween(log, 85.3, 1e9).empty());

  // The queued tone drains (at most one tick) and then the speaker is silent.
  const Wav wav = readWav(run.file("sound.wav"));
  float peakBefore = 0, peakAfter = 0;
  for (std::size_t i = 0; i < wav.samples.size(); ++i) {
    const double t = static_cast<double>(i) / wav.sampleRate;
    if (t > secondsAtTick(84.7) && t < secondsAtTick(85.3)) {
      peakBefore = std::max(peakBefore, std::abs(wav.samples[i]));
    }
    if (t > secondsAtTick(86.5)) peakAfter = std::max(peakAfter, std::abs(wav.samples[i]));
  }
  EXPECT_GT(peakBefore, 0.1f);
  EXPECT_EQ(peakAfter, 0.0f);
}

}  // namespace
}  // namespace tonalvia::test
