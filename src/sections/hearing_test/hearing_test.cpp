#include <array>
#include <string_view>

#include "console/cp437.h"
#include "core/relief.h"
#include "core/sections.h"
#include "core/text_lines.h"
#include "sections/hearing_test/evaluation.h"
#include "sections/hearing_test/result_screens.h"
#include "sections/hearing_test/test_record.h"

namespace tonalvia {

namespace {

// The sweep: from a tone the instructions call not yet perceptible down to the lowest frequency
// the test accepts as a response.
constexpr Number kSweepStart = 20000;
constexpr Number kSweepFloor = 3000;

// The progress fields: 51 x 51 squares in one row, y 380-430, starting at these x. The frame's
// pen start lies one pixel above and to the left of the square; the outline runs back to it.
constexpr std::array<Number, kPassCount> kProgressFieldLeft = {80, 185, 290, 395, 500};
constexpr Number kProgressFieldTop = 380;
constexpr Number kProgressFieldSize = 50;  // corner to corner
constexpr Number kLightRed = 12;
// At the DRAW scale 4 the main menu leaves in effect, one unit per pixel.
constexpr std::string_view fieldFrameRaised = "c15 r52 c8 d51 l52 c15 u51";
constexpr std::string_view fieldFrameSunken = "c8 r52 c15 d51 l52 c8 u51";

void drawProgressFieldFrame(Console& pc, int field, std::string_view frame) {
  // setPixel only places the pen for the DRAW string; the outline covers the pixel at once.
  pc.setPixel(kProgressFieldLeft[field] - 1, kProgressFieldTop - 1);
  pc.draw(frame);
}

// The start button: raised until the test runs, pressed while it runs.
void drawStartButton(Console& pc, Edges edges) {
  drawRelief(pc, 245, 310, 370, 345, edges);
}

void testInstructionScreen(Program& p) {
  Console& pc = p.pc;
  const Settings& s = p.settings;
  pc.clearScreen();
  pc.drawLine(120, 86, 510, 86, 8);

  drawTestFrame(pc, 80, 30);

  drawStartButton(pc, kRaised);

  for (int k = 0; k < kPassCount; ++k) {
    pc.fillBox(kProgressFieldLeft[k], kProgressFieldTop, kProgressFieldLeft[k] + kProgressFieldSize,
               kProgressFieldTop + kProgressFieldSize, kLightRed);
  }
  for (int k = 0; k < kPassCount; ++k) drawProgressFieldFrame(pc, k, fieldFrameRaised);

  printTextLines(
      p, {
             {4, 13, s.titleColour, "In den folgenden Test wird Ihre Hörfähigkeit in bezug"_cp},
             {5, 13, s.titleColour, "          auf hohe Tonfrequenzen getestet."_cp},
             {7, 13, s.textColour, "       Nach dem Starten des Tests hören Sie in"_cp},
             {8, 13, s.textColour, "      5 Durchläufen einen Ton, der zunächst nicht"_cp},
             {9, 13, s.textColour, "       wahrnehmbar ist, und dann langsam in den,"_cp},
             {10, 13, s.textColour, "        für Menschen hörbaren Bereich übergeht."_cp},
             {12, 13, s.textColour, "     Sie brauchen nach dem Starten nichts weiter zu"_cp},
             {13, 13, s.textColour, "       machen, als immer dann [ENTER] zu drücken,"_cp},
             {14, 13, s.textColour, "          so Sie einen Ton zu hören glauben."_cp},
             {16, 13, s.textColour, "       Wenn alle unten abgebildeten Felder ihre"_cp},
             {17, 13, s.textColour, "     Farbe gewechselt haben, ist der Test beendet."_cp},
             {21, 34, s.titleColour, "starten"_cp},
         });
}

void waitForStart(Program& p) {
  Console& pc = p.pc;
  pc.setColor(p.settings.textColour, p.backgroundColour);
  // The echo of whatever is typed starts inside the start button; the value is never used.
  pc.locate(21, 43);
  pc.inputNumber("");
  // Covers "starten" and the first three echoed characters only.
  pc.locate(21, 34);
  pc.setColor(p.settings.accentColour, p.backgroundColour);
  pc.printLine("   läuft    "_cp);
  pc.setColor(p.settings.textColour, p.backgroundColour);
  drawStartButton(pc, kSunken);
}

// Pass `pass` (0-based). Returns false when the sweep fell below the floor without a key.
bool runPass(Program& p, int pass, Number& passFrequency) {
  Console& pc = p.pc;
  const Number parameterOne = p.settings.parameterOne;
  const Number parameterTwo = p.settings.parameterTwo;
  pc.delay(2);
  discardPendingKeys(pc);
  Number sweepFrequency = kSweepStart;
  // The fourth pass waits once more, after the keys were discarded: a key pressed in this second
  // is already waiting when the sweep begins and ends the pass at its first step. Long-standing
  // behaviour of the test, kept so that its results stay comparable.
  if (pass == 3) pc.delay(1);
  for (;;) {
    // sound returns at once until 32 tones are queued, then waits for a slot: the loop runs as
    // fast as the tones play, up to 32 steps ahead of the one being heard.
    pc.sound(static_cast<Number>(roundHalfEven(sweepFrequency)), parameterTwo);
    // A 32-bit assignment: a fractional step accumulates the rounding of each subtraction.
    sweepFrequency = static_cast<Number>(double{sweepFrequency} - double{parameterOne});
    // The floor comes first: a step below it ends the test even when a key is waiting.
    if (sweepFrequency < kSweepFloor) return false;
    // The key stays pending; the next pass discards it before its sweep.
    if (pc.keyWaiting()) break;
  }
  passFrequency = sweepFrequency;
  pc.fillBox(kProgressFieldLeft[pass], kProgressFieldTop,
             kProgressFieldLeft[pass] + kProgressFieldSize, kProgressFieldTop + kProgressFieldSize,
             p.progressFillColour);
  drawProgressFieldFrame(pc, pass, fieldFrameSunken);
  return true;
}

}  // namespace

Section runHearingTest(Program& p) {
  // "New test" starts again from the instruction screen; a loop rather than a call, so that
  // test after test does not nest.
  for (;;) {
    testInstructionScreen(p);
    waitForStart(p);
    PassFrequencies passFrequency{};
    bool complete = true;
    int recorded = 0;
    for (int pass = 0; pass < kPassCount && complete; ++pass) {
      complete = runPass(p, pass, passFrequency[pass]);
      if (complete) ++recorded;
    }
    // A pass that reached the floor drops whatever the earlier passes recorded from the screen;
    // the host's record still shows how far the test came.
    if (complete) {
      evaluateTest(p, passFrequency);
    } else {
      missedToneScreen(p);
      p.pc.reportTestResult(missedToneRecord(p.settings, passFrequency, recorded));
    }
    if (resultMenu(p) == ResultChoice::MainMenu) return Section::MainMenu;
  }
}

}  // namespace tonalvia
