#include <memory>

#include "console/cp437.h"
#include "core/big_text.h"
#include "core/dat_file.h"
#include "core/sections.h"

namespace tonalvia {

namespace {

// The menu cursor, drawn once from the screen centre and captured: a white square with a light
// red square inside it, one pixel to the lower right. The trailing blank is part of the data.
constexpr const char* kCursorFrame = "c15 bu6 bl10 r20 d20 l20 u20 br1 bd1 c12 r19 d19 l19 u19 ";

// The generator's key caps: raised 30 x 30 squares, pen at their bottom-left corner, each with
// an arrow. They end wherever their arrow ends; the generator places the pen before each.
void buildKeyCaps(Program& p) {
  p.keyCapUp = "c8 r30 u30 c15 l30 d30 bu5 br11 c15 r8 u10 r6 h10 c8 g10 c15 r6 c8 d9";
  p.keyCapDown = "c8 r30 u30 c15 l30 d30 bu25 br11 c8 r8 c15 bd1 d9 c8 r6 c15 g10 c8 h10 r6 u10";
  p.keyCapRight = "c8 r30 u30 c15 l30 d30 br5 bu11 c8 u8 r10 u6 f10 c15 g10 c8 u6 c15 l9";
  p.keyCapLeft = "c8 r30 u30 c15 l30 d30 br25 bu11 u8 c8 bl1 l9 c15 u6 c8 g10 c15 f10 u6 c8 c15 r9";
  p.keyCapBlank = "c8 r30 u30 c15 l30 d30";
}

void captureMenuCursor(Program& p) {
  Console& pc = p.pc;
  pc.draw(kCursorFrame);  // at the default scale 4 the pen ends at the inner square's corner
  p.cursorX = pc.penX();
  p.cursorY = pc.penY();
  // The image reaches two pixels above and left of that corner, so it holds the outer square.
  pc.getImage(p.cursorX - 2, p.cursorY - 2, p.cursorX + 20, p.cursorY + 20, p.menuCursor);
}

void drawStartScreen(Program& p) {
  Console& pc = p.pc;
  const Settings& s = p.settings;
  pc.draw("s8");
  drawBigText(p, "ein Werbegeschenk von"_cp, 85, 100);
  pc.draw("s16");
  drawBigText(p, s.donorLine1, 10, 230);
  pc.draw("s8");
  drawBigText(p, s.donorLine2, 10, 300);
  pc.draw("s8");
  drawBigText(p, s.donorLine3, 10, 350);
  pc.draw("s8");
  drawBigText(p, s.donorLine4, 10, 400);
}

}  // namespace

void startUp(Program& p) {
  Console& pc = p.pc;
  buildGlyphTable(p);
  buildKeyCaps(p);
  pc.setGraphicsMode();
  pc.setPalette(6, 0);  // index 6 shows black for the rest of the run: text in colour 6 is black
  p.cursorStep = 16;
  captureMenuCursor(p);
  pc.clearScreen();

  // The handler prints its hint and does not resume: the flow goes back to opening the file with
  // the failure still being handled, so a second failure ends the program with the failure
  // report. The count outlives this function, as the handler stays armed until the main menu.
  auto failures = std::make_shared<int>(0);
  pc.armFailureHandler([&pc, failures](int) {
    pc.printLine("Fehler:  Möglicherweise fehlt Datei Tonalvia.dat"_cp);
    pc.printLine("         Bitte Tonalvia.txt lesen."_cp);
    ++*failures;
    return false;
  });

  for (;;) {
    const int before = *failures;
    if (!loadSettings(p)) continue;

    p.backgroundColour = 7;
    p.boxEdgeColour = 14;
    p.progressFillColour = 14;
    pc.setColor(p.settings.textColour, p.backgroundColour);
    drawStartScreen(p);
    if (*failures != before) continue;
    // Keys typed meanwhile stay in the buffer for the main menu.
    pc.delay(4);
    if (*failures != before) continue;
    return;  // on to the main menu, with the scale "s8" still in effect
  }
}

}  // namespace tonalvia
