#include <string>

#include "console/cp437.h"
#include "console/key_names.h"
#include "core/dialog_frames.h"
#include "core/menu_cursor.h"
#include "settings/settings_screens.h"

namespace tonalvia {

namespace {

struct ColourScheme {
  Number textColour, titleColour, spareColour, accentColour;
};

// "Farbe" shows black text (index 6 is set to display black at start-up), yellow titles and
// light red emphasis; "Monochrom" picks blue and white, which stay apart on a black-and-white
// monitor.
constexpr ColourScheme kMonochrome{1, 15, 15, 15};
constexpr ColourScheme kColour{6, 14, 11, 12};

void applyScheme(Settings& s, const ColourScheme& scheme) {
  s.textColour = scheme.textColour;
  s.titleColour = scheme.titleColour;
  s.spareColour = scheme.spareColour;
  s.accentColour = scheme.accentColour;
}

// Judged by the text colour alone: a settings file with any other text colour than 6 counts as
// monochrome, whatever its other colours are.
std::string_view schemeName(const Settings& s) {
  return s.textColour == kColour.textColour ? "Farbe" : "Monochrom";
}

void drawColourSchemeDialog(Program& p) {
  const Settings& s = p.settings;
  startScreenAtRow5(p, 18);
  p.pc.setColor(s.accentColour);
  printRows(p,
            {{5, "                 Diese Einstellung bewirkt nicht das Umschalten"},
             {6, "                 zwischen einer s/w- und einer Farbdarstellung"}},
            5, 7);
  p.pc.setColor(s.textColour);
  printRows(p,
            {{9, "               Die Farben werden vielmehr bei der Wahl MONOCHROM"},
             {10, "               so geändert, daß sie auf einem s/w - Bildschirm"},
             {11, "               besser lesbar sind."},
             {12, " "},
             {14, "                              1   Monochrom"},
             {16, "                              2   Farbe"}},
            8, 21);
  const std::string_view name = schemeName(s);
  p.pc.setColor(s.accentColour);
  p.pc.printText("                     derzeitige Einstellung:  ");
  p.pc.printLine(name);
  p.pc.setColor(s.textColour);
  for (Number y : {203, 235}) {
    p.pc.setPixel(210, y);
    p.pc.draw(settingsItemFrame);
  }
  drawDialogFrameWithField(p);
  removeKeyBar(p);
  armCursorFailureHandler(p);
  showMenuCursor(p);
}

}  // namespace

void colourSchemeDialog(Program& p) {
  drawColourSchemeDialog(p);
  // There is no way out without choosing: every other key goes back to polling.
  for (;;) {
    const std::string key = pollMenuCursor(p);
    const bool enter = isKey(key, keys::kEnter);
    if ((enter && p.cursorY == 203) || (!enter && key == "1")) {
      applyScheme(p.settings, kMonochrome);
      return;
    }
    if ((enter && p.cursorY == 235) || (!enter && key == "2")) {
      applyScheme(p.settings, kColour);
      return;
    }
  }
}

}  // namespace tonalvia
