#pragma once
// Where the pixels of the drawing operations are computed: lines, circles and arcs, boxes, flood
// fills solid and tiled, and copying image rectangles, on any bitmap of colour indices. Every
// function clips to the bitmap (no coordinate writes outside it, however far off it lies) and
// says whether it changed a pixel; the console's operations around them map coordinates, move
// the pen and report failures. Colours are taken as given (the caller keeps them to 4 bits).
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace tonalvia::raster {

// A rectangle of colour indices, row by row: the screen, or a small bitmap in a test.
struct Bitmap {
  std::uint8_t* pixels = nullptr;
  long long width = 0;
  long long height = 0;

  bool contains(long long x, long long y) const {
    return x >= 0 && x < width && y >= 0 && y < height;
  }
  std::uint8_t* row(long long y) const { return pixels + y * width; }
};

inline Bitmap bitmapOf(Screen& screen) {
  return Bitmap{screen.pixels.data(), kScreenWidth, kScreenHeight};
}

bool plot(Bitmap b, long long x, long long y, std::uint8_t colour);

// Both end points drawn; the minor offset of step k of D steps is k*d/D rounded to nearest, an
// exact half towards (x1, y1).
bool line(Bitmap b, long long x1, long long y1, long long x2, long long y2, std::uint8_t colour);

// The filled rectangle between two corners (in either order).
bool fillRect(Bitmap b, long long x1, long long y1, long long x2, long long y2,
              std::uint8_t colour);

// The circle's pixels (cx +- a, cy +- b) and (cx +- b, cy +- a) for a = 0, 1, ... while a <= b,
// with b = floor(sqrt(r^2 - a^2) + 1/2) exactly. Radius below 0: nothing.
bool circle(Bitmap b, long long cx, long long cy, long long r, std::uint8_t colour);
// The part of that circle whose angle about the centre (counter-clockwise, y upwards) lies from
// the angle of the rounded start point to that of the rounded end point, both included. When
// both ends round to one point, a span of more than half a turn (or exactly a whole one) is the
// whole circle, a shorter one that point; radius 0 is the centre.
bool arc(Bitmap b, long long cx, long long cy, long long r, std::uint8_t colour, double start,
         double end);

// Work areas of the flood fills, kept so that a fill allocates nothing once they have grown.
struct FillWork {
  // One horizontal run of the region, x0..x1 inclusive.
  struct Span {
    std::int16_t y, x0, x1;
  };
  std::vector<std::uint8_t> mask;  // 1 = pixel may still join the region
  std::vector<std::int32_t> stack;
  std::vector<Span> spans;
  std::vector<std::uint8_t> tileLines;  // pattern rows expanded to bitmap lines
};

// Flood fill of the 4-connected region around (x, y) whose pixels are not `border`: nothing when
// (x, y) is off the bitmap or of the border colour. The region is found before any pixel
// changes.
bool fill(Bitmap b, FillWork& work, long long x, long long y, std::uint8_t colour,
          std::uint8_t border);
// The same region filled from a tile: 4 bytes per pattern row (the bits of colour values 1, 2,
// 4, 8; bit 7 the leftmost of 8 pixels), repeating from x = 0 and from y = 0.
bool fillTile(Bitmap b, FillWork& work, long long x, long long y, std::string_view tile,
              std::uint8_t border);

// Copies the rectangle between two corners; false (and `image` untouched) when a corner is off
// the bitmap.
bool getImage(Bitmap b, long long x1, long long y1, long long x2, long long y2, Image& image);
// Puts `image` with exclusive-or, its top-left corner at (x, y); false when it does not lie
// wholly on the bitmap or holds fewer pixels than its size says.
bool putImage(Bitmap b, long long x, long long y, const Image& image);

}  // namespace tonalvia::raster
