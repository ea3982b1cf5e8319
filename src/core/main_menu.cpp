#include <iterator>
#include <string>

#include "console/cp437.h"
#include "console/key_names.h"
#include "core/big_text.h"
#include "core/menu_cursor.h"
#include "core/sections.h"

namespace tonalvia {

namespace {

// A raised panel 250 x 40 behind each item, pen at its top-left corner.
constexpr const char* kItemPanel = " c15 r250 c8 d40 l250 c15 u40";
// The frame of an item's digit, 27 x 25.
constexpr const char* kDigitBox = "c14 r27 c8 d25 l27 c14 u25";

struct Item {
  char digit;
  int row;  // text row of the item, printed from column 29
  const char* text;
  Number enterY;   // the cursor row on which ENTER selects it
  Number panelY;   // itemPanel at (190, panelY)
  Number boxY;     // digitBox at (213, boxY)
  Section target;  // (nothing for item 9: it ends the program)
};

const Item kItems[] = {
    {'1', 15, "1    Hörtest", 219, 210, 218, Section::HearingTest},
    {'2', 18, "2    Wichtiger Hinweis", 267, 258, 266, Section::ImportantNotice},
    {'3', 21, "3    Frequenzgenerator", 315, 306, 314, Section::FrequencyGenerator},
    {'4', 24, "4    Grundeinstellungen", 363, 354, 362, Section::SettingsMenu},
    {'9', 27, "9    Beenden", 411, 402, 410, Section::MainMenu},
};

void drawMainMenu(Program& p) {
  Console& pc = p.pc;
  pc.clearScreen();
  // Already in this mode: this only puts the pen back in the centre and the DRAW colour to 15.
  pc.setGraphicsMode();
  pc.setColor(p.settings.textColour, p.backgroundColour);
  pc.draw("s12");
  drawBigText(p, "Tonalvia", 190, 114);
  pc.draw("s4");

  pc.setColor(14);
  pc.locate(9, 11);
  pc.printLine("  TALWIESEN GMBH  DATENSCHUTZ - PERSONALBERATUNG - SOFTWARE"_cp);
  pc.locate(10, 11);
  pc.printLine("  FAX 0711/5550123  ONLINE 72000,1234  WWW.TALWIESEN.EXAMPLE"_cp);

  pc.setColor(p.settings.textColour);
  for (const Item& item : kItems) {
    pc.locate(item.row, 29);
    pc.printLine(cp437FromUtf8(item.text));
  }

  // The title frame with its shadow below and to the right.
  pc.drawBox(55, 50, 586, 171, 14);
  pc.drawBox(56, 51, 585, 170, 8);
  pc.drawBox(54, 49, 587, 172, 8);
  pc.fillBox(65, 173, 596, 183, 8);
  pc.fillBox(588, 60, 596, 173, 8);

  // setPixel only places the pen; the shape's first line covers the pixel it sets.
  for (const Item& item : kItems) {
    pc.setPixel(190, item.panelY);
    pc.draw(kItemPanel);
  }
  for (const Item& item : kItems) {
    pc.setPixel(213, item.boxY);
    pc.draw(kDigitBox);
  }

  armCursorFailureHandler(p);
  showMenuCursor(p);
}

}  // namespace

Section mainMenu(Program& p) {
  drawMainMenu(p);
  for (;;) {
    const std::string key = pollMenuCursor(p);
    const Item* chosen = nullptr;
    if (isKey(key, keys::kEnter)) {
      // The rows are compared from the bottom up; only y counts, x may be anywhere.
      for (auto it = std::rbegin(kItems); it != std::rend(kItems); ++it) {
        if (p.cursorY == it->enterY) {
          chosen = &*it;
          break;
        }
      }
    } else if (key.size() == 1) {
      for (const Item& item : kItems) {
        if (key[0] == item.digit) chosen = &item;
      }
    }
    if (chosen == nullptr) continue;
    if (chosen->digit == '9') p.pc.endProgram(0);  // at once: no question, nothing written
    return chosen->target;
  }
}

}  // namespace tonalvia
