#include "console/cp437.h"
#include "console/key_names.h"
#include "core/dialog_frames.h"
#include "core/menu_cursor.h"
#include "core/sections.h"
#include "settings/settings_screens.h"

namespace tonalvia {

void printRows(Program& p, std::initializer_list<TextRow> rows, int first, int last) {
  for (int row = first; row <= last; ++row) {
    std::string_view text;
    for (const TextRow& r : rows) {
      if (r.row == row) text = r.text;
    }
    p.pc.printLine(cp437FromUtf8(text));
  }
}

void startScreenAtRow5(Program& p, int zoneTabs) {
  p.pc.clearScreen();
  for (int i = 0; i < zoneTabs; ++i) p.pc.printZoneTab();
  p.pc.printLine("");
}

void removeKeyBar(Program& p) {
  p.pc.fillBox(20, 410, 570, 460, 7);
}

namespace {

enum class MenuChoice { ColourScheme, Sensitivity, ParameterOne, ParameterTwo, Info, Done };

void drawSettingsMenu(Program& p) {
  p.pc.clearScreen();
  p.pc.setColor(p.settings.titleColour);
  for (int i = 0; i < 18; ++i) p.pc.printZoneTab();
  p.pc.printLine("");
  printRows(p,
            {{5, "                                   TONALVIA"},
             {6, "                      G R U N D E I N S T E L L U N G E N"}},
            5, 7);
  p.pc.setColor(p.settings.textColour);
  printRows(p,
            {{11, "                            1   Monochrom / Farbe"},
             {13, "                            2   Empfindlichkeit"},
             {15, "                            3   Parameter I"},
             {17, "                            4   Parameter II"},
             {19, "                            5   Info"},
             {21, "                            9   Fertig"}},
            8, 23);
  // setPixel only places the pen; the frame's first line covers that pixel.
  for (Number y : {155, 187, 219, 251, 283, 315}) {
    p.pc.setPixel(210, y);
    p.pc.draw(settingsItemFrame);
  }
  drawDialogFrame(p);
  removeKeyBar(p);
  armCursorFailureHandler(p);
  showMenuCursor(p);
}

// The key loop: returns once a key picks an item. ENTER goes by the row the cursor stands on (the
// tops of the six item frames); the column plays no part.
MenuChoice readMenuChoice(Program& p) {
  for (;;) {
    const std::string key = pollMenuCursor(p);
    if (isKey(key, keys::kEnter)) {
      const Number y = p.cursorY;
      if (y == 315) return MenuChoice::Done;
      if (y == 283) return MenuChoice::Info;
      if (y == 251) return MenuChoice::ParameterTwo;
      if (y == 219) return MenuChoice::ParameterOne;
      if (y == 187) return MenuChoice::Sensitivity;
      if (y == 155) return MenuChoice::ColourScheme;
    } else if (key == "1") {
      return MenuChoice::ColourScheme;
    } else if (key == "2") {
      return MenuChoice::Sensitivity;
    } else if (key == "3") {
      return MenuChoice::ParameterOne;
    } else if (key == "4") {
      return MenuChoice::ParameterTwo;
    } else if (key == "5") {
      return MenuChoice::Info;
    } else if (key == "9") {
      return MenuChoice::Done;
    }
  }
}

}  // namespace

// Every screen opened from here ends by entering the menu again, drawn from scratch; that is this
// loop, not a call from the screen, so the stack stays flat however long the user stays.
Section settingsMenu(Program& p) {
  for (;;) {
    drawSettingsMenu(p);
    switch (readMenuChoice(p)) {
      case MenuChoice::ColourScheme:
        colourSchemeDialog(p);
        break;
      case MenuChoice::Sensitivity:
        sensitivityDialog(p);
        break;
      case MenuChoice::ParameterOne:
        parameterOneDialog(p);
        break;
      case MenuChoice::ParameterTwo:
        parameterTwoDialog(p);
        break;
      case MenuChoice::Info:
        infoScreen(p);
        break;
      case MenuChoice::Done:
        return saveSettings(p);
    }
  }
}

}  // namespace tonalvia
