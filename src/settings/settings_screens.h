#pragma once
// The screens that the settings menu opens. Each runs to its end and returns; the settings menu's
// own loop then draws the menu again, so going back and forth never nests calls.
#include <initializer_list>
#include <string_view>

#include "core/program.h"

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

// One text row of a screen; the text is UTF-8 as written here, printed as code page 437.
struct TextRow {
  int row;
  std::string_view text;
};

// Prints rows first..last one after the other with printLine, starting where the text cursor
// stands; a row missing from `rows` is printed as an empty line.
void printRows(Program& p, std::initializer_list<TextRow> rows, int first, int last);

// Clears the screen and moves the text cursor to column 1 of row 5 the way these screens always
// did it: `zoneTabs` zone tabs (only blanks and line ends on a cleared screen), then a line end.
void startScreenAtRow5(Program& p, int zoneTabs);

// The raised 195 x 23 frame around one item row, drawn from the pen at its top-left corner.
inline constexpr std::string_view settingsItemFrame = "c15 r195 c8 d23 l195 c15 u23";

// Drawn where the key bar was: colour 7 shows the background's light grey, so the cursor
// screens have no key bar.
void removeKeyBar(Program& p);

}  // namespace tonalvia
