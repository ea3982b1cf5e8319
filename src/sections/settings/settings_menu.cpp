#include "console/cp437.h"
#include "core/dialog_frames.h"
#include "core/menu_cursor.h"
#include "core/sections.h"
#include "core/text_lines.h"
#include "sections/settings/settings_screens.h"

namespace tonalvia {

void startScreenAtRow5(Program& p, int zoneTabs) {
  p.pc.clearScreen();
  for (int i = 0; i < zoneTabs; ++i) p.pc.printZoneTab();
  p.pc.printLine("");
}

void finishCursorScreen(Program& p) {
  p.pc.fillBox(20, 410, 570, 460, 7);
  armCursorFailureHandler(p);
  showMenuCursor(p);
}

namespace {

// The six items; ENTER goes by the row the cursor stands on (the tops of the six item frames).
// Item 9 opens nothing: it saves and leaves the settings.
struct Item {
  char digit;
  Number enterY;
  void (*open)(Program&);
};
constexpr Item kItems[] = {
    {'1', 155, colourSchemeDialog}, {'2', 187, sensitivityDialog}, {'3', 219, parameterOneDialog},
    {'4', 251, parameterTwoDialog}, {'5', 283, infoScreen},        {'9', 315, nullptr},
};

void drawSettingsMenu(Program& p) {
  const Settings& s = p.settings;
  startScreenAtRow5(p, 18);
  // clang-format off
  printTextLines(p, {
      {5, 1, s.titleColour, "                                   TONALVIA"_cp},
      {6, 1, s.titleColour, "                      G R U N D E I N S T E L L U N G E N"_cp},
      {11, 1, s.textColour, "                            1   Monochrom / Farbe"_cp},
      {13, 1, s.textColour, "                            2   Empfindlichkeit"_cp},
      {15, 1, s.textColour, "                            3   Parameter I"_cp},
      {17, 1, s.textColour, "                            4   Parameter II"_cp},
      {19, 1, s.textColour, "                            5   Info"_cp},
      {21, 1, s.textColour, "                            9   Fertig"_cp},
  });
  // clang-format on
  drawItemFrames(p, kItems);
  drawDialogFrame(p);
  finishCursorScreen(p);
}

}  // namespace

// Every screen opened from here ends by entering the menu again, drawn from scratch; that is this
// loop, not a call from the screen, so the stack stays flat however long the user stays.
Section settingsMenu(Program& p) {
  for (;;) {
    drawSettingsMenu(p);
    const Item& item = readMenuChoice(p, kItems);
    if (item.open == nullptr) return saveSettings(p);
    item.open(p);
  }
}

}  // namespace tonalvia
