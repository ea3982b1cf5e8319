// The 640x480 16-colour graphics screen: mode, palette, window, and the drawing operations on
// it. Their pixels are computed in raster.cpp.
#include <algorithm>
#include <limits>

#include "console/console.h"
#include "console/detail/state.h"
#include "console/raster.h"

namespace tonalvia {

namespace {

// Pixels, palette and border all count as visible, so code here that writes one of them has to end
// in this call or in touchIf; otherwise a host comparing versions would go on showing the old
// picture.
void touch(ScreenState& s) {
  ++s.screen.version;
}

void touchIf(ScreenState& s, bool changed) {
  if (changed) touch(s);
}

}  // namespace

// Each channel pairs its primary bit with the secondary bit three places higher. For c = 20
// (binary 010100), red has only its primary bit and gives 0xAA, green has only its secondary bit
// and gives 0x55, and blue is 0.
Rgb rgbOfDisplayColour(int c) {
  auto channel = [c](int primaryBit, int secondaryBit) {
    int p = (c >> primaryBit) & 1, q = (c >> secondaryBit) & 1;
    return static_cast<std::uint8_t>(0x55 * (2 * p + q));
  };
  return Rgb{channel(2, 5), channel(1, 4), channel(0, 3)};
}

long long windowPixelX(const WorldWindow& w, double x) {
  // Scaling by 639 rather than 640 puts xMin on column 0 and xMax on column 639. With a window
  // from 0 to 100, x = 50 gives 319.5, which rounds to the even 320. The two bounds must differ,
  // which setWindow ensures.
  return roundHalfEven((x - w.xMin) * (kScreenWidth - 1) / (w.xMax - w.xMin));
}

long long windowPixelY(const WorldWindow& w, double y) {
  // World y grows upwards and rows grow downwards, so the scaled distance is taken from 479: yMin
  // lands on the bottom row and yMax on row 0. From 0 to 100, y = 25 gives 479 - 119.75 = 359.25,
  // row 359.
  return roundHalfEven((kScreenHeight - 1) -
                       (y - w.yMin) * (kScreenHeight - 1) / (w.yMax - w.yMin));
}

namespace screen_ops {

// The result has to lie in 0-15, because fillBox, drawCircle and drawArc hand it to the raster
// functions without a mask of their own.
int colourIndex(Number v) {
  return roundedResidue(v, 16);
}

long long mapX(const ScreenState& s, Number x) {
  if (!s.windowOn) return roundHalfEven(x);
  return windowPixelX({s.windowXMin, s.windowYMin, s.windowXMax, s.windowYMax}, x);
}

long long mapY(const ScreenState& s, Number y) {
  if (!s.windowOn) return roundHalfEven(y);
  return windowPixelY({s.windowXMin, s.windowYMin, s.windowXMax, s.windowYMax}, y);
}

void setPen(ScreenState& s, long long x, long long y) {
  constexpr long long lo = std::numeric_limits<std::int16_t>::min();
  constexpr long long hi = std::numeric_limits<std::int16_t>::max();
  // Clamping comes before the narrowing: 40000 is stored as 32767, where a bare cast would wrap to
  // -25536. Only the stored pen is limited; drawing uses the full coordinates.
  s.penX = static_cast<std::int16_t>(std::clamp(x, lo, hi));
  s.penY = static_cast<std::int16_t>(std::clamp(y, lo, hi));
}

void plot(ScreenState& s, long long x, long long y, int colour) {
  touchIf(s,
          raster::plot(raster::bitmapOf(s.screen), x, y, static_cast<std::uint8_t>(colour & 15)));
}

void line(ScreenState& s, long long x1, long long y1, long long x2, long long y2, int colour) {
  touchIf(s, raster::line(raster::bitmapOf(s.screen), x1, y1, x2, y2,
                          static_cast<std::uint8_t>(colour & 15)));
}

void fill(ScreenState& s, long long x, long long y, int fillColour, int border) {
  touchIf(s, raster::fill(raster::bitmapOf(s.screen), s.fillWork, x, y,
                          static_cast<std::uint8_t>(fillColour & 15),
                          static_cast<std::uint8_t>(border & 15)));
}

void fillTile(ScreenState& s, long long x, long long y, std::string_view tile, int border) {
  touchIf(s, raster::fillTile(raster::bitmapOf(s.screen), s.fillWork, x, y, tile,
                              static_cast<std::uint8_t>(border & 15)));
}

}  // namespace screen_ops

using namespace screen_ops;

void Console::setGraphicsMode() {
  ScreenState& s = screenStep();
  // Only the first call blanks the picture and resets palette, foreground and text cursor. A
  // repeated call keeps them and restores just the window, pen and drawing colour below, so it
  // needs no new version.
  if (!s.graphicsModeSet) {
    s.graphicsModeSet = true;
    s.screen.pixels.fill(0);
    s.screen.palette = kDefaultPalette;
    s.screen.border = 0;
    s.foreground = 15;
    s.cursorRow = 1;
    s.cursorCol = 1;
    s.transcript.clear();
    touch(s);
  }
  s.windowOn = false;
  setPen(s, kPenCentreX, kPenCentreY);
  s.drawColour = 15;
}

void Console::clearScreen() {
  ScreenState& s = screenStep();
  // Palette, border, foreground and window survive a clear. The pen returns to a fixed pixel
  // position, whatever window is set.
  s.screen.pixels.fill(0);
  setPen(s, kPenCentreX, kPenCentreY);
  s.cursorRow = 1;
  s.cursorCol = 1;
  s.transcript.clear();
  touch(s);
}

void Console::setColor(Number fg) {
  ScreenState& s = screenStep();
  s.foreground = colourIndex(fg);
}

void Console::setColor(Number fg, Number bg) {
  ScreenState& s = screenStep();
  s.foreground = colourIndex(fg);
  // In the graphics mode the background argument reprograms palette entry 0; the overscan
  // register is loaded with display colour 0.
  s.screen.palette[0] = static_cast<std::uint8_t>(roundedResidue(bg, 64));
  s.screen.border = 0;
  // Changing entry 0 recolours the pixels that hold index 0 without writing any of them, so no
  // raster result could report the change.
  touch(s);
}

void Console::setPalette(Number index, Number displayColour) {
  ScreenState& s = screenStep();
  const int i = roundedResidue(index, 16);
  const auto c = static_cast<std::uint8_t>(roundedResidue(displayColour, 64));
  s.screen.palette[static_cast<std::size_t>(i)] = c;
  // The border follows entry 0 here, whereas setColor with a background resets it to 0:
  // setPalette(0, 1) gives border 1, and a later setColor(15, 1) puts it back to 0.
  if (i == 0) s.screen.border = c;
  touch(s);
}

void Console::drawLine(Number x1, Number y1, Number x2, Number y2, Number colour) {
  ScreenState& s = screenStep();
  // The second point is mapped once and serves both the line and the pen, which moves there even
  // if the line is clipped away entirely.
  long long px2 = mapX(s, x2), py2 = mapY(s, y2);
  line(s, mapX(s, x1), mapY(s, y1), px2, py2, colourIndex(colour));
  setPen(s, px2, py2);
}

void Console::drawBox(Number x1, Number y1, Number x2, Number y2, Number colour) {
  ScreenState& s = screenStep();
  const long long ax = mapX(s, x1), ay = mapY(s, y1), bx = mapX(s, x2), by = mapY(s, y2);
  const int c = colourIndex(colour);
  // Each side starts where the one before ended, so the corners meet exactly and are drawn twice
  // in the same colour. Each side also counts its own change, so one box can raise the version by
  // up to four.
  line(s, ax, ay, bx, ay, c);
  line(s, bx, ay, bx, by, c);
  line(s, bx, by, ax, by, c);
  line(s, ax, by, ax, ay, c);
  setPen(s, bx, by);
}

void Console::fillBox(Number x1, Number y1, Number x2, Number y2, Number colour) {
  ScreenState& s = screenStep();
  const long long ax = mapX(s, x1), ay = mapY(s, y1), bx = mapX(s, x2), by = mapY(s, y2);
  touchIf(s, raster::fillRect(raster::bitmapOf(s.screen), ax, ay, bx, by,
                              static_cast<std::uint8_t>(colourIndex(colour))));
  // The pen takes the second corner as given, even when that is the upper or left one.
  setPen(s, bx, by);
}

void Console::setPixel(Number x, Number y) {
  ScreenState& s = screenStep();
  const long long px = mapX(s, x), py = mapY(s, y);
  plot(s, px, py, s.foreground);
  setPen(s, px, py);
}

void Console::resetPixel(Number x, Number y) {
  ScreenState& s = screenStep();
  const long long px = mapX(s, x), py = mapY(s, y);
  // Index 0 shows whatever display colour palette entry 0 holds, so this need not be black.
  plot(s, px, py, 0);
  setPen(s, px, py);
}

void Console::paint(Number x, Number y, Number fillColour, Number border) {
  ScreenState& s = screenStep();
  const long long px = mapX(s, x), py = mapY(s, y);
  fill(s, px, py, colourIndex(fillColour), colourIndex(border));
  setPen(s, px, py);
}

void Console::paintTile(Number x, Number y, std::string_view tile, Number border) {
  ScreenState& s = screenStep();
  const long long px = mapX(s, x), py = mapY(s, y);
  // The pen moves before the pattern is checked, so a call that fails on an empty tile still
  // leaves it at the start point.
  setPen(s, px, py);
  // An empty pattern is no argument the adapter can fill with.
  if (tile.empty()) {
    fail(failure::kIllegalFunctionCall);
    return;
  }
  fillTile(s, px, py, tile, colourIndex(border));
}

bool Console::getImage(Number x1, Number y1, Number x2, Number y2, Image& buffer) {
  ScreenState& s = screenStep();
  const long long ax = mapX(s, x1), ay = mapY(s, y1), bx = mapX(s, x2), by = mapY(s, y2);
  // The pen goes to the first corner, unlike the box operations, and does so even when a corner
  // off the screen makes the copy fail.
  setPen(s, ax, ay);
  if (!raster::getImage(raster::bitmapOf(s.screen), ax, ay, bx, by, buffer))
    return fail(failure::kIllegalFunctionCall);
  return true;
}

bool Console::putImage(Number x, Number y, const Image& buffer) {
  ScreenState& s = screenStep();
  const long long px = mapX(s, x), py = mapY(s, y);
  setPen(s, px, py);
  if (!raster::putImage(raster::bitmapOf(s.screen), px, py, buffer))
    return fail(failure::kIllegalFunctionCall);
  // The raster result says only whether the image fitted, not whether a pixel changed, so any
  // image with an area counts as a change, even one holding nothing but index 0. Since the put is
  // an exclusive-or, repeating it at the same place restores the picture.
  touchIf(s, buffer.width > 0 && buffer.height > 0);
  return true;
}

// The pen is reported in pixels, not world units, even while a window is set.
Number Console::penX() const {
  return s_->screen.penX;
}
Number Console::penY() const {
  return s_->screen.penY;
}

void Console::drawCircle(Number x, Number y, Number radius, Number colour) {
  ScreenState& s = screenStep();
  const long long cx = mapX(s, x), cy = mapY(s, y);
  // The window maps the centre but not the radius, which stays in pixels: 10 means 10 pixels in
  // any window, and 2.5 rounds to 2. A negative radius draws nothing, yet the pen still moves to
  // the centre.
  touchIf(s, raster::circle(raster::bitmapOf(s.screen), cx, cy, roundHalfEven(radius),
                            static_cast<std::uint8_t>(colourIndex(colour))));
  setPen(s, cx, cy);
}

void Console::drawArc(Number x, Number y, Number radius, Number colour, double start, double end) {
  ScreenState& s = screenStep();
  const long long cx = mapX(s, x), cy = mapY(s, y);
  touchIf(s, raster::arc(raster::bitmapOf(s.screen), cx, cy, roundHalfEven(radius),
                         static_cast<std::uint8_t>(colourIndex(colour)), start, end));
  // The pen rests at the centre, not at the end of the arc.
  setPen(s, cx, cy);
}

bool Console::setWindow(Number x1, Number y1, Number x2, Number y2) {
  ScreenState& s = screenStep();
  // Equal bounds would make windowPixelX or windowPixelY divide by zero. Refusing them before
  // anything is stored leaves an earlier window in force.
  if (x1 == x2 || y1 == y2) return fail(failure::kIllegalFunctionCall);
  s.windowOn = true;
  // Sorting the bounds means swapped corners give the same window rather than a mirrored one: 10
  // and -10 become -10 to 10. Pixels already drawn and the pen stay where they are.
  s.windowXMin = std::min(x1, x2);
  s.windowXMax = std::max(x1, x2);
  s.windowYMin = std::min(y1, y2);
  s.windowYMax = std::max(y1, y2);
  return true;
}

void Console::resetWindow() {
  ScreenState& s = screenStep();
  // The old bounds remain stored but unused, since mapX and mapY test this flag first. From here
  // coordinates are plain pixels again, with y growing downwards.
  s.windowOn = false;
}

}  // namespace tonalvia
