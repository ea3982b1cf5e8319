// The hearing test end to end: the replay tool runs the program with keys at chosen virtual
// times, and the checks read its tone log and its pictures.
//
// Timing, as the tone queue makes it: a pass's sweep begins on a clock tick (its two-second pause
// ends on one); its first tone starts on the next tone unit. The first 32 sound calls return at
// once, and from then on each call waits for the oldest tone to end, so the key test after step n
// (n > 32) runs when tone n - 32 ends, 32 tones ahead of what is heard. A key pressed half a unit
// after unit j of a sweep is therefore found after step j + 32.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/time.h"
#include "sections/hearing_test/evaluation.h"
#include "support/fake_host.h"
#include "support/test_support.h"

namespace tonalvia::test {
namespace {

constexpr Time kTick = kTimePerTick;
constexpr Time kUnit = kTimePerToneUnit;
constexpr double kUnitSeconds = static_cast<double>(kUnit) / kTimePerSecond;

// Colours of the scheme "Farbe", which every settings file here uses.
constexpr int kText = 6, kTitle = 14, kAccent = 12;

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

struct Rect {
  int x1, y1, x2, y2;
  bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The 23 x 23 pixels of the cursor image at top-left (x, y).
Rect cursorRect(int x, int y) {
  return {x, y, x + 22, y + 22};
}

// The cells of `cp437` at (row, column) must look as they do with only that text printed there
// in colour fg. Blank cells are not compared (frame lines drawn later run through some), nor are
// the pixels in `skip` (the cursor, frame lines drawn over a character).
void expectText(const Shot& shot, int row, int column, int fg, std::string_view cp437,
                const std::vector<Rect>& skip = {}) {
  FakeHost host;
  Console pc(host);
  pc.setGraphicsMode();
  pc.setColor(fg, 7);
  pc.locate(row, column);
  pc.printText(cp437);
  int wrong = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    if (cp437[i] == ' ') continue;
    const int left = 8 * (column - 1 + static_cast<int>(i));
    for (int y = 16 * (row - 1); y < 16 * row; ++y) {
      for (int x = left; x < left + 8; ++x) {
        bool skipped = false;
        for (const Rect& r : skip) skipped = skipped || r.holds(x, y);
        if (!skipped && shot.at(x, y) != pc.screen().at(x, y)) ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels differ in row " << row << " from column " << column << ": \""
                      << utf8FromCp437(cp437) << "\"";
}

struct Pixel {
  int x, y, colour;
};
void expectPixels(const Shot& shot, const std::vector<Pixel>& pixels, const char* what) {
  for (const Pixel& p : pixels)
    EXPECT_EQ(shot.at(p.x, p.y), p.colour) << what << " at (" << p.x << ", " << p.y << ")";
}

// The result menu's frame, buttons and key squares, at the corners where later lines of the
// frame's order draw over earlier ones.
void expectResultFrame(const Shot& shot) {
  expectPixels(
      shot,
      {{80, 30, 15},   {551, 30, 8},   {80, 284, 8},  {551, 284, 8},  {81, 31, 15},   {81, 281, 15},
       {550, 31, 8},   {300, 30, 15},  {300, 283, 8}, {120, 185, 15}, {505, 185, 8},  {120, 245, 8},
       {505, 245, 8},  {240, 330, 15}, {370, 330, 8}, {240, 355, 8},  {240, 362, 15}, {370, 387, 8},
       {250, 334, 14}, {268, 334, 8},  {250, 351, 8}, {250, 366, 14}, {260, 366, 14}, {250, 383, 8},
       {268, 383, 8},  {250, 340, 14}, {268, 340, 8}},
      "result frame");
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

void expectMenuTexts(const Shot& shot) {
  // The key squares run through the digits' cells; the rest of each line is untouched.
  expectText(shot, 22, 35, kText, " neuer Test"_cp);
  expectText(shot, 24, 35, kText, " Hauptmenü"_cp);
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
  const Shot beeping = readShot(run.file("beeping.png"));
  expectText(beeping, 21, 34, kAccent, "   läuft    "_cp);
  expectPixels(beeping, {{80, 380, 12}, {79, 379, 15}}, "field 1 waiting");

  const Shot shot = readShot(run.file("missed.png"));
  expectText(shot, 5, 13, kAccent, "                       FEHLER:"_cp);
  expectText(shot, 7, 13, kText, "  Sie haben eine Frequenz von 3000 Hertz nicht erfasst."_cp);
  expectText(shot, 11, 13, kText, "              oder Sie sind schwerhörig."_cp);
  expectText(shot, 13, 13, kAccent, "                   In diesem Falle"_cp);
  expectText(shot, 15, 13, kAccent, "               den Besuch eines Arztes."_cp,
             {cursorRect(311, 235)});
  expectMenuTexts(shot);
  expectResultFrame(shot);
  // Chosen by its digit, the test leaves the cursor where start-up put it.
  expectCursorMovedRight(shot, readShot(run.file("moved.png")), 311, 235);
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
  const Shot shot = readShot(r.run.file("result.png"));
  expectText(shot, 5, 13, kTitle, "                      ERGEBNIS:"_cp);
  expectText(shot, 7, 13, kText, "      Sie haben insgesamt fünf Töne realisiert."_cp);
  expectText(shot, 8, 13, kText, " Um ein möglichst aussagefähiges Ergebnis zu bekommen,"_cp);
  expectText(shot, 9, 13, kText, " wurde aus diesen Werten der arithmetische Mittelwert"_cp);
  expectText(shot, 10, 13, kText, "                      errechnet."_cp);
  expectText(shot, 13, 17, kText, "Sie nehmen Töne wahr bis zu einer Frequenz von "_cp);
  expectText(shot, 15, 34, kTitle, "18380 Hertz"_cp, {cursorRect(311, 235)});
  expectMenuTexts(shot);
  expectResultFrame(shot);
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
  const Shot shot = readShot(r.run.file("result.png"));
  expectText(shot, 4, 13, kAccent, "                       FEHLER:"_cp);
  expectText(shot, 6, 13, kText, "        Die von Ihnen wahrgenommenen Töne liegen"_cp);
  expectText(shot, 7, 13, kText, "               sehr stark auseinander."_cp);
  expectText(shot, 8, 13, kText, "    Da Ihr Hörvermögen wohl kaum solch kurzzeitigen"_cp);
  expectText(shot, 9, 13, kText, "        Schwankungen unterliegt, wird vermutet,"_cp);
  expectText(shot, 10, 13, kText, "     daß Sie den Test nicht ausreichend aufmerksam"_cp);
  expectText(shot, 11, 13, kText, "                   verfolgt haben."_cp);
  expectText(shot, 14, 13, kAccent, "               bitte  erneut  versuchen !"_cp);
  expectText(shot, 17, 13, kText, "       Ursache: Grundgesamtheitsabweichung  800"_cp,
             {cursorRect(311, 235)});
  expectMenuTexts(shot);
  expectResultFrame(shot);
}

TEST(HearingTestRun, InstructionScreenAndProgressFields) {
  PlannedRun r = runPlanned(kSpreadPlan, settingsFile(".01", "20", "700"));
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.err;

  const Shot typed = readShot(r.run.file("typed.png"));
  expectText(typed, 4, 13, kTitle, "In den folgenden Test wird Ihre Hörfähigkeit in bezug"_cp);
  expectText(typed, 5, 13, kTitle, "          auf hohe Tonfrequenzen getestet."_cp);
  expectText(typed, 7, 13, kText, "       Nach dem Starten des Tests hören Sie in"_cp);
  expectText(typed, 8, 13, kText, "      5 Durchläufen einen Ton, der zunächst nicht"_cp);
  expectText(typed, 9, 13, kText, "       wahrnehmbar ist, und dann langsam in den,"_cp);
  expectText(typed, 10, 13, kText, "        für Menschen hörbaren Bereich übergeht."_cp);
  expectText(typed, 12, 13, kText, "     Sie brauchen nach dem Starten nichts weiter zu"_cp);
  expectText(typed, 13, 13, kText, "       machen, als immer dann [ENTER] zu drücken,"_cp);
  expectText(typed, 14, 13, kText, "          so Sie einen Ton zu hören glauben."_cp);
  expectText(typed, 16, 13, kText, "       Wenn alle unten abgebildeten Felder ihre"_cp);
  expectText(typed, 17, 13, kText, "     Farbe gewechselt haben, ist der Test beendet."_cp);
  expectText(typed, 21, 34, kTitle, "starten"_cp);
  // The echo starts inside the start button.
  expectText(typed, 21, 43, kText, "abcdef"_cp);
  const std::vector<Pixel> frame = {{120, 86, 8},  {510, 86, 8},  {80, 30, 15},  {549, 30, 15},
                                    {550, 30, 8},  {80, 283, 8},  {550, 283, 8}, {81, 31, 15},
                                    {81, 281, 15}, {81, 282, 0},  {80, 284, 8},  {551, 284, 8},
                                    {551, 30, 8},  {300, 31, 15}, {300, 284, 8}};
  expectPixels(typed, frame, "instruction frame");
  // The start button raised, the fields light red in raised frames; the frame's first pixel is
  // the one setPixel set to place the pen.
  expectPixels(
      typed,
      {{245, 310, 15}, {369, 310, 15}, {245, 345, 8}, {370, 345, 8}, {370, 310, 8}, {300, 345, 8}},
      "start button raised");
  for (int x : {80, 185, 290, 395, 500}) {
    expectPixels(typed,
                 {{x, 380, 12},
                  {x + 50, 430 - 1, 12},
                  {x + 25, 405, 12},
                  {x - 1, 379, 15},
                  {x + 51, 379, 8},
                  {x + 51, 430, 8},
                  {x - 1, 430, 15},
                  {x - 1, 400, 15},
                  {x + 20, 379, 15},
                  {x + 20, 430, 8},
                  {x + 51, 400, 8},
                  {x + 52, 400, 0}},
                 "raised field");
  }

  const Shot running = readShot(r.run.file("running.png"));
  // "   läuft    " covers "starten" and the first three echoed characters.
  expectText(running, 21, 34, kAccent, "   läuft    "_cp);
  // The sunken button's right edge, drawn last, runs through the "e".
  expectText(running, 21, 46, kText, "def"_cp, {{370, 310, 370, 345}});
  expectPixels(running,
               {{245, 310, 8},
                {369, 310, 8},
                {245, 345, 15},
                {370, 345, 15},
                {370, 310, 15},
                {300, 345, 15}},
               "start button sunken");

  const Shot after = readShot(r.run.file("after-pass-1.png"));
  expectPixels(after,
               {{80, 380, 14},
                {105, 405, 14},
                {130, 429, 14},
                {79, 379, 8},
                {131, 379, 15},
                {131, 430, 15},
                {79, 430, 8},
                {100, 430, 15}},
               "field 1 done");
  expectPixels(after, {{185, 380, 12}, {184, 379, 15}}, "field 2 waiting");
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
  expectText(readShot(lowest.run.file("result.png")), 15, 34, kTitle, " 3000 Hertz"_cp,
             {cursorRect(311, 235)});

  // A key that is waiting when step 851 falls below the floor does not save the pass.
  PlannedRun missed = runPlanned({{819, 0, 0, 0, 0}, false}, settingsFile(".01", "20", "700"));
  ASSERT_EQ(missed.run.exitStatus, 0) << missed.run.err;
  const std::vector<ToneLine> calls = readToneLog(missed.run.file("tones.txt"));
  ASSERT_EQ(calls.size(), 852u);
  EXPECT_EQ(calls[850].hz, 3000);
  EXPECT_EQ(calls[851].kind, "beep");
  expectText(readShot(missed.run.file("result.png")), 7, 13, kText,
             "  Sie haben eine Frequenz von 3000 Hertz nicht erfasst."_cp);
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
  expectText(readShot(r.run.file("result.png")), 15, 34, kTitle, "19995 Hertz"_cp,
             {cursorRect(311, 235)});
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

  const Shot missed = readShot(run.file("missed.png"));
  expectText(missed, 5, 13, kAccent, "                       FEHLER:"_cp);
  // Where the main menu left it: on the first item's row, seven steps above the upper button.
  expectCursorMovedRight(missed, readShot(run.file("missed-moved.png")), 311, 219);
  EXPECT_EQ(readShot(run.file("still.png")).pixels, missed.pixels);

  const Shot again = readShot(run.file("again.png"));
  expectText(again, 21, 34, kTitle, "starten"_cp);
  expectPixels(again, {{80, 380, 12}, {79, 379, 15}, {500, 380, 12}}, "a fresh instruction screen");

  expectCursorMovedRight(readShot(run.file("missed-again.png")),
                         readShot(run.file("missed-again-moved.png")), 311, 331);

  // ENTER between the buttons leaves the result menu standing.
  expectText(readShot(run.file("between.png")), 7, 13, kText,
             "  Sie haben eine Frequenz von 3000 Hertz nicht erfasst."_cp);

  // The main menu, drawn afresh, with the cursor where the result menu left it.
  const Shot menu = readShot(run.file("menu.png"));
  expectText(menu, 15, 29, kText, "1    Hörtest"_cp);
  expectText(menu, 24, 29, kText, "4    Grundeinstellungen"_cp, {cursorRect(311, 363)});
  expectCursorMovedRight(menu, readShot(run.file("menu-moved.png")), 311, 363);
  const Shot menuAgain = readShot(run.file("menu-again.png"));
  expectText(menuAgain, 27, 29, kText, "9    Beenden"_cp);
  EXPECT_EQ(menuAgain.pixels, menu.pixels);
}

}  // namespace
}  // namespace tonalvia::test
