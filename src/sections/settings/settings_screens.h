#pragma once
// The screens that the settings menu opens. Each runs to its end and returns; the settings menu's
// own loop then draws the menu again, so going back and forth never nests calls.
#include <cstddef>
#include <string_view>

#include "core/program_state.h"

namespace tonalvia {

// A cursor screen: "1" or ENTER on row 203 picks Monochrom, "2" or ENTER on row 235 Farbe.
void colourSchemeDialog(Program& p);
// The three number dialogs: a typed line replaces the field, out of range gives the recommended
// value without comment.
void sensitivityDialog(Program& p);
void parameterOneDialog(Program& p);
void parameterTwoDialog(Program& p);
// Product and sponsor in big letters, the credit lines; ENTER goes back.
void infoScreen(Program& p);
// Writes the settings file (or shows why it could not) and names the main menu as next section.
Section saveSettings(Program& p);

// Clears the screen and moves the text cursor to column 1 of row 5 the way these screens always
// did it: `zoneTabs` zone tabs (only blanks and line ends on a cleared screen), then a line end.
void startScreenAtRow5(Program& p, int zoneTabs);

// The raised 195 x 23 frame around one item row, drawn from the pen at its top-left corner.
inline constexpr std::string_view settingsItemFrame = "c15 r195 c8 d23 l195 c15 u23";

// A settingsItemFrame around each item of a cursor screen: its top is the item's ENTER row.
// setPixel only places the pen; the frame's first line covers that pixel.
template <typename Item, std::size_t N>
void drawItemFrames(Program& p, const Item (&items)[N]) {
  for (const Item& item : items) {
    p.pc.setPixel(210, item.enterY);
    p.pc.draw(settingsItemFrame);
  }
}

// The end of a cursor screen's drawing, after its frames: the key bar removed (colour 7 shows the
// background's light grey, so the cursor screens have none), cursorFailureHandler armed and the
// cursor shown where the last cursor screen left it.
void finishCursorScreen(Program& p);

}  // namespace tonalvia
