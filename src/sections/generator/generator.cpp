// The frequency generator: a steady tone whose frequency the up and down arrows change by the step
// width, and whose step width the right and left arrows change, faster while they are pressed in
// quick succession.
#include "sections/generator/generator.h"

#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/key_names.h"
#include "core/big_text.h"
#include "core/sections.h"
#include "sections/generator/displays.h"

namespace tonalvia {

namespace {

// The DRAW strings of the screen, stored exactly as the program's data has them (double blanks
// included; the interpreter skips them).
constexpr std::string_view frequencyCellFrame =
    "c8 r70 u100  c15 l70 d100 br1 bu1 c8 r68 u98 c15 l68 d98 br1 bu1 c7 r66 u96 l66 d96 br5 bu5 "
    "p7,7";
constexpr std::string_view hzCellFrame =
    "c8 r60 u50  c15 l60 d50 br1 bu1 c8 r58 u48 c15 l58 d48 c7 br1 bu1 r56 u46 l56 d46 bu5 br5 "
    "p7,7";
constexpr std::string_view readoutBoxFrame =
    "c15 r110 u40  c8 l110 d40 br1 bu1 c15 r108 u38 c8 l108 d38";
constexpr std::string_view stepPanelFrame =
    "c15 r510 c8 d110 l510 c15 u110 br1 bd1 r508 c8 d108 l508 c15 u108";
constexpr std::string_view insetPanelFrame =
    "c8 r177 c15 d95 l177 c8 u95 br1 bd1 r175 c15 d93 l175 c8 u93";
constexpr std::string_view tickMark = "c8 r5 u40 c14 l5 d40";
// The "'" after the second rectangle is no DRAW command: the string stops there with an
// illegal-function-call failure, and the armed cursor handler puts the menu cursor on the screen.
// The screen is built around that (its last step takes the cursor off again), so the string is
// kept as it is.
constexpr std::string_view generatorFrame =
    "s4 r580 c8 d420 l580 c15 u420 bu1 bl1 c15 r582 c8 d422 l582 c15 u422' bu1 bl1 c15 r584 c8 "
    "d424 l584 c15 u424 bu1 bl1 c15 r586 c8 d426 l586 c15 u426 bu1 bl1 c15 r588 c8 d428 l588 c15 "
    "u428";

void buildScreen(Program& p) {
  Console& pc = p.pc;
  pc.resetPixel(269, 238);  // well of the needle gauge
  pc.draw(insetPanelFrame);
  pc.resetPixel(80, 238);  // well of the key legend
  pc.draw(insetPanelFrame);
  pc.resetPixel(70, 230);  // panel around both wells and the step boxes
  pc.draw(stepPanelFrame);
  for (Number x : {125, 205, 285, 365, 445}) {  // the five frequency digit cells
    pc.setPixel(x, 175);
    pc.draw(frequencyCellFrame);
  }
  pc.setPixel(525, 175);  // the unit cell
  pc.draw(hzCellFrame);
  pc.setPixel(460, 278);  // step-width counter box
  pc.draw(readoutBoxFrame);
  pc.setPixel(460, 332);  // label box
  pc.draw(readoutBoxFrame);
  pc.setPixel(533, 166);  // "HZ" at twice the normal size
  pc.draw("s8 c8");
  drawGlyphs(p, "HZ");
  // The screen frame. Its "s4" restores scale 4; it fails part-way (see generatorFrame) and the
  // build goes on after the cursor handler has resumed.
  pc.setPixel(30, 30);
  pc.draw(generatorFrame);
  pc.setColor(15);
  pc.locate(20, 59);
  pc.printLine("Schrittweite"_cp);
  // The slider labels 0 ... 500.
  pc.setPixel(70, 425);
  pc.draw("s4 c8");
  drawGlyphs(p, "0");
  pc.setPixel(543, 425);
  drawGlyphs(p, "500");
  pc.resetPixel(155, 425);
  pc.draw("s4");
  drawGlyphs(p, "1");
  pc.draw("br2");  // two extra pixels after the narrow 1
  drawGlyphs(p, "00");
  pc.setPixel(255, 425);
  pc.draw("s4");
  drawGlyphs(p, "200");
  pc.setPixel(355, 425);
  pc.draw("s4");
  drawGlyphs(p, "300");
  pc.setPixel(450, 425);
  pc.draw("s4");
  drawGlyphs(p, "400");
  // The slider scale: 85 marks, x = 70 ... 574.
  for (Number x = 70; x <= 575; x += 6) {
    pc.resetPixel(x, 405);
    pc.draw(tickMark);
  }
  // The key legend: caps in the layout of a cursor block, the blank one for ESC.
  pc.fillBox(82, 240, 255, 331, 7);
  pc.resetPixel(192, 320);
  pc.draw(p.keyCapRight);
  pc.resetPixel(108, 320);
  pc.draw(p.keyCapLeft);
  pc.resetPixel(150, 280);
  pc.draw(p.keyCapUp);
  pc.resetPixel(150, 320);
  pc.draw(p.keyCapDown);
  pc.resetPixel(108, 280);
  pc.draw(p.keyCapBlank);
  pc.locate(17, 15);
  pc.printLine("ESC"_cp);
  // Takes off the cursor image that the failure handler put on the screen.
  pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
}

// Keeps the tone queue full, so the tone sounds without gaps until a key arrives; the key is left
// for the key loop. What is queued then plays out (at most one full queue).
void soundUntilKey(Program& p, const Generator& g) {
  while (!p.pc.keyWaiting()) p.pc.sound(g.toneFrequency, 0.01f);
}

}  // namespace

// The timer handler, every 0.1 s: a tick interval that saw a right or left press (showStepWidth
// counts each) makes the next press move the step width by 10, a quiet one by 1.
void generatorTick(Program& p) {
  p.stepIncrement = p.stepIncrement == p.lastIncrement ? 1 : 10;
  p.lastIncrement = p.stepIncrement;
}

Section runFrequencyGenerator(Program& p) {
  Console& pc = p.pc;
  Generator g;
  g.shownFrequencyDigits.fill(std::string(digitMarker));
  g.shownStepDigits.fill(std::string(digitMarker));

  // The knob is captured from the main menu's screen, which is still visible: its top and bottom
  // rows are what the menu shows there (colour 0), so putting it changes only the 39 rows
  // between them.
  pc.fillBox(10, 11, 25, 49, 6);
  pc.getImage(10, 10, 15, 50, g.knobImage);
  pc.clearScreen();

  buildScreen(p);

  g.toneFrequency = 100;
  g.stepWidth = 10;
  pc.draw("s20 c8");  // the scale of the frequency digits
  showStepWidth(p, g);
  showFrequency(p, g);
  pc.onTimer(0.1f, [&p] { generatorTick(p); });
  pc.timerOn();

  for (;;) {
    const std::string key = pc.inKey();
    if (isKey(key, keys::kEscape)) {
      pc.timerOff();
      return Section::MainMenu;
    }
    if (isKey(key, keys::kUp)) {
      g.toneFrequency = g.toneFrequency + g.stepWidth;
      showFrequency(p, g);
      soundUntilKey(p, g);
    } else if (isKey(key, keys::kDown)) {
      g.toneFrequency = g.toneFrequency - g.stepWidth;
      showFrequency(p, g);
      soundUntilKey(p, g);
    } else if (isKey(key, keys::kRight) && g.stepWidth < 500) {
      pc.putImage(70 + g.stepWidth, 365, g.knobImage);  // takes the knob off
      g.stepWidth = g.stepWidth + p.stepIncrement;
      showStepWidth(p, g);
    } else if (isKey(key, keys::kLeft) && g.stepWidth > 1) {
      pc.putImage(70 + g.stepWidth, 365, g.knobImage);
      g.stepWidth = g.stepWidth - p.stepIncrement;
      showStepWidth(p, g);
    }
  }
}

}  // namespace tonalvia
