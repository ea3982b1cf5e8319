#include "console/cp437.h"
#include "core/dialog_frames.h"
#include "core/menu_cursor.h"
#include "core/text_lines.h"
#include "sections/settings/settings_screens.h"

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

// "1", or ENTER on the frame of row 14, picks Monochrom; "2", or ENTER on that of row 16, Farbe.
struct Item {
  char digit;
  Number enterY;
  const ColourScheme& scheme;
};
constexpr Item kItems[] = {
    {'1', 203, kMonochrome},
    {'2', 235, kColour},
};

void drawColourSchemeDialog(Program& p) {
  const Settings& s = p.settings;
  const Number accent = s.accentColour, text = s.textColour;
  startScreenAtRow5(p, 18);
  // clang-format off
  printTextLines(p, {
      {5, 1, accent, "                 Diese Einstellung bewirkt nicht das Umschalten"_cp},
      {6, 1, accent, "                 zwischen einer s/w- und einer Farbdarstellung"_cp},
      {9, 1, text, "               Die Farben werden vielmehr bei der Wahl MONOCHROM"_cp},
      {10, 1, text, "               so geändert, daß sie auf einem s/w - Bildschirm"_cp},
      {11, 1, text, "               besser lesbar sind."_cp},
      {12, 1, text, " "_cp},
      {14, 1, text, "                              1   Monochrom"_cp},
      {16, 1, text, "                              2   Farbe"_cp},
  });
  // clang-format on
  const std::string_view name = schemeName(s);
  p.pc.setColor(s.accentColour);
  p.pc.locate(22, 1);
  p.pc.printText("                     derzeitige Einstellung:  ");
  p.pc.printLine(name);
  p.pc.setColor(s.textColour);
  drawItemFrames(p, kItems);
  drawDialogFrameWithField(p);
  finishCursorScreen(p);
}

}  // namespace

void colourSchemeDialog(Program& p) {
  drawColourSchemeDialog(p);
  // There is no way out without choosing: every other key goes back to polling.
  applyScheme(p.settings, readMenuChoice(p, kItems).scheme);
}

}  // namespace tonalvia
