#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/raster.h"
#include "console/screen.h"

namespace tonalvia {

// The VGA default assignment of the 16 colour indices: the CGA colours, brown as display colour
// 20 (dark yellow with the green reduced), the bright half from the one-third bits.
inline constexpr std::array<std::uint8_t, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                 56, 57, 58, 59, 60, 61, 62, 63};

inline constexpr int kPenCentreX = kScreenWidth / 2;
inline constexpr int kPenCentreY = kScreenHeight / 2;

struct ScreenState {
  Screen screen;
  bool graphicsModeSet = false;

  // Text layer: cursor (1-based) and foreground colour index.
  int cursorRow = 1;
  int cursorCol = 1;
  int foreground = 15;
  // What was printed since the screen was last cleared (code page 437, '\n' at line ends), for
  // standard error when the program ends with a failure. Bounded; see text.cpp.
  std::string transcript;

  // The pen, shared by the drawing operations and DRAW: the adapter keeps it in two 16-bit
  // registers, so positions beyond them saturate there.
  std::int16_t penX = kPenCentreX;
  std::int16_t penY = kPenCentreY;

  // DRAW state that persists from one draw call to the next.
  int drawColour = 15;
  int drawScale = 4;
  int turnAngle = 0;

  // Coordinate window (world coordinates) when on.
  bool windowOn = false;
  double windowXMin = 0, windowXMax = 0, windowYMin = 0, windowYMax = 0;

  raster::FillWork fillWork;

  ScreenState() { screen.palette = kDefaultPalette; }
};

// The primitives the screen, text, DRAW and failure files share: the raster's on the screen
// (marking it changed), and the text layer's. They work on pixel coordinates, clip to the screen,
// and never call back into the console.
namespace screen_ops {

// A colour index from a program value (rounded; the adapter keeps four bits).
int colourIndex(Number v);
// A pixel coordinate from a program coordinate, through the window when one is set.
long long mapX(const ScreenState& s, Number x);
long long mapY(const ScreenState& s, Number y);
// The pen registers hold 16 bits: farther positions saturate.
void setPen(ScreenState& s, long long x, long long y);

void plot(ScreenState& s, long long x, long long y, int colour);
// A line with both end points, ties of the minor axis towards (x1, y1); clipped.
void line(ScreenState& s, long long x1, long long y1, long long x2, long long y2, int colour);
// Flood fill of the 4-connected region around (x, y) whose pixels are not `border`: solid, or
// from a tile (4 bytes per pattern row) anchored at x mod 8 and y mod rows. The region is found
// before any pixel changes.
void fill(ScreenState& s, long long x, long long y, int fill, int border);
void fillTile(ScreenState& s, long long x, long long y, std::string_view tile, int border);

// Text layer.
void printBytes(ScreenState& s, std::string_view cp437);
void lineEnd(ScreenState& s);

}  // namespace screen_ops

}  // namespace tonalvia
