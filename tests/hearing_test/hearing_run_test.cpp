// The hearing test end to end: the replay tool runs the program with keys at chosen virtual
// times, and the checks read its tone log and compare its pictures with reviewed ones
// (tests/fixtures/hearing_test).
//
// Timing, as the tone queue makes it: a pass's sweep begins on a clock tick (its two-second pause
// ends on one); its first tone starts on the next tone unit. The first 32 sound calls return at
// once, and from then on each call waits for the oldest tone to end, so the key test after step n
// (n > 32) runs when tone n - 32 ends, 32 tones ahead of what is heard. A key pressed half a unit
// after unit j of a sweep is therefore found after step j + 32.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/time.h"
#include "sections/hearing_test/evaluation.h"
#include "support/test_support.h"

namespace tonalvia::test {
namespace {

constexpr Time kTick = kTimePerTick;
constexpr Time kUnit = kTimePerToneUnit;
constexpr double kUnitSeconds = static_cast<double>(kUnit) / kTimePerSecond;

// A settings file with the scheme "Farbe" and the donor line "Test".
std::string settingsFile(std::string_view parameterTwo, std::string_view parameterOne,
                         std::string_view sensitivity) {
  SettingsFile file;
  file.parameterTwo = parameterTwo;
  file.parameterOne = parameterOne;
  file.sensitivity = sensitivity;
  file.donorLines[0] = "Test";
  return file.bytes();
}

// The start screen stands 73 ticks; the keys go in mid-tick, clear of every boundary.
constexpr Time kMenuKeyAt = 80 * kTick + kTick / 2;
constexpr Time kStartKeyAt = 90 * kTick + kTick / 2;
// The two-second pause before pass 1 counts 36 tick changes from the start key on.
constexpr Time kFirstPassAt = (90 + 36) * kTick;

// The sound calls of each pass: passes are separated by their pauses of two seconds or more.
std::vector<std::vector<ToneLine>> passesOf(const std::vector<ToneLine>& calls) {
  std::vector<std::vector<ToneLine>> passes;
  double last = -10;
  for (const ToneLine& c : calls) {
    if (c.kind != "sound") continue;
    if (c.time - last > 1.0) passes.emplace_back();
    passes.back().push_back(c);
    last = c.time;
  }
  return passes;
}

// The shot `name` of the run equals the reviewed picture tests/fixtures/hearing_test/`reviewed`.
::testing::AssertionResult looksAsReviewed(const ReplayRun& run, const std::string& name,
                                           const std::string& reviewed) {
  return matchesPicture(run.file(name), fixture("hearing_test", reviewed));
}

// `before` shows the cursor at top-left (x, y), `after` the same screen with the cursor moved one
// step right. Their exclusive-or is the cursor image at both places, whatever lies beneath; its
// columns left of the moved image must be those of the frame that start-up captured: an outer
// square in colour 15 whose right and bottom edges the inner square in colour 12 draws over.
void expectCursorMovedRight(const Shot& before, const Shot& after, int x, int y) {
  int wrong = 0;
  for (int dy = 0; dy < 23; ++dy) {
    for (int dx = 0; dx < 16; ++dx) {
      int want = 0;
      if (dx >= 1 && dy >= 1 && dy <= 21) {
        if (dy == 1 || dx == 1) want = 15;
        if (dx >= 2 && (dy == 2 || dy == 21)) want = 12;
        if (dx == 2 && dy >= 2) want = 12;
      }
      if ((before.at(x + dx, y + dy) ^ after.at(x + dx, y + dy)) != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "the cursor is not at (" << x << ", " << y << ")";
}

TEST(HearingTestRun, PassWithoutKeyQueuesEveryHertzDownTo3000ThenMissedTone) {
  Script s("tones tones.txt");
  s.at(kMenuKeyAt).line("key 1");
  s.at(kStartKeyAt).line("key ENTER");
  // The floor is reached after 17001 steps, 16970 units into the sweep; the beep that follows
  // sounds for 8 ticks before the screen is cleared.
  s.at(kFirstPassAt + 16970 * kUnit + 4 * kTick).line("shot beeping.png");
  s.at(kFirstPassAt + 16970 * kUnit + 20 * kTick).line("shot missed.png").line("key RIGHT");
  s.at(kFirstPassAt + 16970 * kUnit + 21 * kTick).line("shot moved.png");
  ReplayRun run = runReplay(s.text(), deliveredSettings());
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const std::vector<ToneLine> calls = readToneLog(run.file("tones.txt"));
  ASSERT_EQ(calls.size(), 17002u);
  for (std::size_t i = 0; i < 17001; ++i) {
    ASSERT_EQ(calls[i].kind, "sound") << i;
    ASSERT_EQ(calls[i].hz, 20000.0 - static_cast<double>(i)) << i;
    ASSERT_EQ(calls[i].ticks, "0.01") << i;
    ASSERT_EQ(calls[i].units, 1) << i;
  }
  // 2999 is never played: the floor ends the test, and the error screen beeps.
  EXPECT_EQ(calls[17001].kind, "beep");

  // The sweep starts 0.1 ms (one empty key poll) after the pause, fills the queue at once, and
  // from then on queues one tone per tone unit: the queue never runs dry, so the tones play back
  // to back and the pass lasts 17001 units (29.18 s), the last tone ending 32 units after it was
  // queued.
  const double first = calls[0].time, last = calls[17000].time;
  EXPECT_NEAR(first, static_cast<double>(kFirstPassAt) / kTimePerSecond + 0.0001, 2e-6);
  EXPECT_LT(calls[32].time - first, 2 * kUnitSeconds);
  for (std::size_t i = 34; i < 17001; ++i)
    ASSERT_NEAR(calls[i].time - calls[i - 1].time, kUnitSeconds, 2e-6) << i;
  EXPECT_NEAR((last - first) / kUnitSeconds + 32, 17001, 0.01);

  // The beep comes first, over the instruction screen with its first field still waiting.
  EXPECT_TRUE(looksAsReviewed(run, "beeping.png", "beeping.png"));
  // Then the error screen of a missed tone, with the result menu.
  EXPECT_TRUE(looksAsReviewed(run, "missed.png", "missed.png"));
  // Chosen by its digit, the test leaves the cursor where start-up put it.
  expectCursorMovedRight(readShot(run.file("missed.png")), readShot(run.file("moved.png")), 311,
                         235);
}

// A test whose keys fall at computed times. `afterUnits[k]` is the unit of pass k's sweep half a
// unit after which its key is pressed; for pass 4, a negative value presses it in the pass's extra
// second of pause instead. Every pause also gets keys, which must be discarded.
struct Plan {
  std::array<int, kPassCount> afterUnits{};
  bool keysInPauses = true;
};

struct PlannedRun {
  ReplayRun run;
  std::array<Time, kPassCount> sweepAt{};  // the tick on which each sweep began
  Time endAt = 0;                          // when the key ending the last pass was found
};

PlannedRun runPlanned(const Plan& plan, const std::string& settings) {
  Script s("tones tones.txt");
  PlannedRun r;
  s.at(kMenuKeyAt).line("key 1");
  s.at(kStartKeyAt - 2 * kTick).line("type abcdef");
  s.at(kStartKeyAt - kTick).line("shot typed.png");
  s.at(kStartKeyAt).line("key ENTER");
  Time pauseEnd = kFirstPassAt;
  for (int k = 0; k < kPassCount; ++k) {
    // Half-way through the two-second pause.
    if (plan.keysInPauses) s.at(pauseEnd - 18 * kTick).line("key a ENTER SPACE");
    if (k == 0) s.at(pauseEnd - 18 * kTick).line("shot running.png");
    if (k == 1) s.at(pauseEnd - 18 * kTick).line("shot after-pass-1.png");
    Time sweep = pauseEnd;
    Time end;
    if (k == 3 && plan.afterUnits[k] < 0) {
      // The extra second of pass 4: 18 tick changes after the keys were discarded.
      s.at(pauseEnd + 9 * kTick).line("key ENTER");
      sweep = pauseEnd + 18 * kTick;
      end = sweep;  // the key is found right after the first step
    } else {
      if (k == 3) sweep = pauseEnd + 18 * kTick;
      s.at(sweep + plan.afterUnits[k] * kUnit + kUnit / 2).line("key ENTER");
      end = sweep + (plan.afterUnits[k] + 1) * kUnit;
    }
    r.sweepAt[k] = sweep;
    r.endAt = end;
    pauseEnd = (end / kTick + 36) * kTick;
  }
  s.at(r.endAt + kUnit).line("shot right-after.png");
  s.at(r.endAt + kTick * 20).line("shot result.png").line("key RIGHT");
  s.at(r.endAt + kTick * 21).line("shot result-moved.png");
  r.run = runReplay(s.text(), settings);
  return r;
}

// 4 x 17980 + 19980: deviation exactly 800, mean 18380.
constexpr Plan kSpreadPlan{{69, 69, 69, -1, 69}};

TEST(HearingTestRun, KeysAtChosenTimesRecordTheirSteps) {
  PlannedRun r = runPlanned(kSpreadPlan, settingsFile(".01", "20", "800"));
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.err;
  const auto passes = passesOf(readToneLog(r.run.file("tones.txt")));
  ASSERT_EQ(passes.size(), 5u);
  for (int k = 0; k < kPassCount; ++k) {
    SCOPED_TRACE("pass " + std::to_string(k + 1));
    // The keys of the pause were discarded: no pass ends after its first steps but pass 4,
    // whose key came in its extra second and is waiting when its sweep begins.
    const std::size_t steps = k == 3 ? 1 : 69 + 32;
    ASSERT_EQ(passes[k].size(), steps);
    // One empty key poll (0.1 ms) after the pause; pass 4 polls before its extra second.
    EXPECT_NEAR(passes[k][0].time,
                static_cast<double>(r.sweepAt[k]) / kTimePerSecond + (k == 3 ? 0 : 0.0001), 2e-6);
    for (std::size_t i = 0; i < steps; ++i) EXPECT_EQ(passes[k][i].hz, 20000.0 - 20.0 * i);
  }
  // Recorded 17980 four times and 20000 - 20 once: the sensitivity 800 admits the deviation 800.
  EXPECT_TRUE(looksAsReviewed(r.run, "result.png", "result_18380.png"));
  const Shot shot = readShot(r.run.file("result.png"));
  expectCursorMovedRight(shot, readShot(r.run.file("result-moved.png")), 311, 235);
  // No pause after the fifth field changed colour: a unit later the result is up.
  EXPECT_EQ(readShot(r.run.file("right-after.png")).pixels, shot.pixels);
}

TEST(HearingTestRun, SpreadAboveSensitivityIsRejected) {
  PlannedRun r = runPlanned(kSpreadPlan, settingsFile(".01", "20", "700"));
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.err;
  const std::vector<ToneLine> calls = readToneLog(r.run.file("tones.txt"));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, "beep");
  // The error screen names the deviation, 800.
  EXPECT_TRUE(looksAsReviewed(r.run, "result.png", "spread_800.png"));
}

TEST(HearingTestRun, InstructionScreenAndProgressFields) {
  PlannedRun r = runPlanned(kSpreadPlan, settingsFile(".01", "20", "700"));
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.err;

  // The instructions with the typed echo inside the start button, the fields light red.
  EXPECT_TRUE(looksAsReviewed(r.run, "typed.png", "typed.png"));
  // Started: the button sunk, "läuft" over "starten" and the echo's first three characters.
  EXPECT_TRUE(looksAsReviewed(r.run, "running.png", "running.png"));
  // After pass 1 its field is yellow and sunk, the others still waiting.
  EXPECT_TRUE(looksAsReviewed(r.run, "after-pass-1.png", "after_pass_1.png"));
}

TEST(HearingTestRun, LowestRecordableValueIs3000AndTheFloorComesBeforeTheKey) {
  // Steps of 20 Hz reach 3000 after 850 steps and 2980 after 851. A key found after step 850
  // records 3000 in every pass: five times 3000 is a result.
  PlannedRun lowest =
      runPlanned({{818, 818, 818, 818, 818}, false}, settingsFile(".01", "20", "700"));
  ASSERT_EQ(lowest.run.exitStatus, 0) << lowest.run.err;
  for (const auto& pass : passesOf(readToneLog(lowest.run.file("tones.txt")))) {
    ASSERT_EQ(pass.size(), 850u);
    EXPECT_EQ(pass.back().hz, 3020);
  }
  EXPECT_TRUE(looksAsReviewed(lowest.run, "result.png", "result_3000.png"));

  // A key that is waiting when step 851 falls below the floor does not save the pass.
  PlannedRun missed = runPlanned({{819, 0, 0, 0, 0}, false}, settingsFile(".01", "20", "700"));
  ASSERT_EQ(missed.run.exitStatus, 0) << missed.run.err;
  const std::vector<ToneLine> calls = readToneLog(missed.run.file("tones.txt"));
  ASSERT_EQ(calls.size(), 852u);
  EXPECT_EQ(calls[850].hz, 3000);
  EXPECT_EQ(calls[851].kind, "beep");
  EXPECT_TRUE(looksAsReviewed(missed.run, "result.png", "missed.png"));
}

// The sweep value after n steps of `step`, each subtraction stored in 32 bits.
float sweepAfter(int n, float step) {
  float f = 20000;
  for (int i = 0; i < n; ++i) f = f - step;
  return f;
}

TEST(HearingTestRun, FractionalStepPlaysWholeHertzAndRecordsFractions) {
  // Passes 1, 2, 3, 5 record the value after 66 steps of 0.1 (about 19993.43), pass 4 19999.9.
  // Their mean 19994.72 shows as 19995; whole recorded values would have given 19994.4.
  PlannedRun r = runPlanned({{34, 34, 34, -1, 34}}, settingsFile(".01", ".1", "700"));
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.err;
  const auto passes = passesOf(readToneLog(r.run.file("tones.txt")));
  ASSERT_EQ(passes.size(), 5u);
  PassFrequencies recorded{};
  for (int k = 0; k < kPassCount; ++k) {
    SCOPED_TRACE("pass " + std::to_string(k + 1));
    const int steps = static_cast<int>(passes[k].size());
    ASSERT_EQ(steps, k == 3 ? 1 : 66);
    for (int i = 0; i < steps; ++i) {
      // Played whole: 19999.9 as 20000, halves to even.
      EXPECT_EQ(passes[k][i].hz, roundHalfEven(sweepAfter(i, 0.1f)));
    }
    if (k != 3) {
      EXPECT_EQ(passes[k][1].hz, 20000);
    }
    recorded[k] = sweepAfter(steps, 0.1f);
  }
  const Evaluation e = evaluateFrequencies(recorded, 700);
  ASSERT_TRUE(e.accepted);
  ASSERT_EQ(roundHalfEven(e.meanFrequency), 19995);
  PassFrequencies whole{};
  for (int k = 0; k < kPassCount; ++k) whole[k] = static_cast<float>(roundHalfEven(recorded[k]));
  ASSERT_NE(roundHalfEven(evaluateFrequencies(whole, 700).meanFrequency), 19995);
  EXPECT_TRUE(looksAsReviewed(r.run, "result.png", "result_19995.png"));
}

TEST(HearingTestRun, ResultMenuStartsAgainOrReturnsToTheMainMenu) {
  // With steps of 20 Hz a pass without a key reaches the floor after 851 tones (1.46 s); the
  // pause before it (36 ticks), the sweep (27) and the beep (8) take less than 80 ticks.
  constexpr Time kMissedPass = 80 * kTick;
  Script s("tones tones.txt");
  // Shots of the cursor where it stands and one step to the right, then back.
  int shots = 0;
  Time t = 0;
  auto cursorShots = [&](const std::string& name) {
    s.at(t += kTick).line("shot " + name + ".png").line("key RIGHT");
    s.at(t += kTick).line("shot " + name + "-moved.png").line("key LEFT");
    ++shots;
  };
  // ENTER on the main menu's first item, the cursor moved up onto its row.
  s.at(kMenuKeyAt).line("key UP ENTER");
  s.at(kStartKeyAt).line("key ENTER");
  t = kStartKeyAt + kMissedPass;
  cursorShots("missed");
  // Neither ESC nor ENTER on a row that is no button does anything.
  s.at(t += kTick).line("key ESC ENTER 2 0");
  s.at(t += kTick).line("shot still.png");
  // Seven steps down onto the upper button, and ENTER there starts a new test.
  s.at(t += kTick).line("key DOWN DOWN DOWN DOWN DOWN DOWN DOWN ENTER");
  s.at(t += kTick).line("shot again.png").line("key ENTER");
  t += kMissedPass;
  cursorShots("missed-again");
  // Two steps down onto the lower button (the row between the buttons selects nothing): ENTER
  // there goes back to the main menu.
  s.at(t += kTick).line("key DOWN ENTER");
  s.at(t += kTick).line("shot between.png").line("key DOWN ENTER");
  cursorShots("menu");
  s.at(t += kTick).line("key 1");
  s.at(t += kTick).line("key ENTER");
  t += kMissedPass;
  // "9" in the result menu goes to the main menu too, and "9" there ends the program.
  s.at(t += kTick).line("key 9");
  s.at(t += kTick).line("shot menu-again.png").line("key 9");
  s.at(t += kTick);
  ReplayRun run = runReplay(s.text(), settingsFile(".01", "20", "700"));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("program ended"), std::string::npos) << run.out;
  EXPECT_EQ(shots, 3);

  EXPECT_TRUE(looksAsReviewed(run, "missed.png", "missed_cursor_from_menu.png"));
  const Shot missed = readShot(run.file("missed.png"));
  // Where the main menu left it: on the first item's row, seven steps above the upper button.
  expectCursorMovedRight(missed, readShot(run.file("missed-moved.png")), 311, 219);
  EXPECT_EQ(readShot(run.file("still.png")).pixels, missed.pixels);

  EXPECT_TRUE(looksAsReviewed(run, "again.png", "instructions.png"));

  expectCursorMovedRight(readShot(run.file("missed-again.png")),
                         readShot(run.file("missed-again-moved.png")), 311, 331);

  // ENTER between the buttons leaves the result menu standing.
  EXPECT_TRUE(looksAsReviewed(run, "between.png", "missed_cursor_between.png"));

  // The main menu, drawn afresh, with the cursor where the result menu left it.
  EXPECT_TRUE(looksAsReviewed(run, "menu.png", "main_menu_cursor_on_4.png"));
  const Shot menu = readShot(run.file("menu.png"));
  expectCursorMovedRight(menu, readShot(run.file("menu-moved.png")), 311, 363);
  EXPECT_EQ(readShot(run.file("menu-again.png")).pixels, menu.pixels);
}

}  // namespace
}  // namespace tonalvia::test
