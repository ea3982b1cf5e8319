// The 640x480 16-colour graphics screen: mode, palette, window, and the raster operations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "console/console.h"
#include "console/detail/state.h"

namespace tonalvia {

namespace {

__extension__ typedef __int128 Wide;

constexpr long long kW = kScreenWidth;
constexpr long long kH = kScreenHeight;

bool onScreen(long long x, long long y) {
  return x >= 0 && x < kW && y >= 0 && y < kH;
}

void touch(ScreenState& s) {
  ++s.screen.version;
}

// Floor of the square root of n, exact for any n the circle can produce.
long long isqrt(Wide n) {
  if (n <= 0) return 0;
  auto r = static_cast<long long>(std::sqrt(static_cast<long double>(n)));
  while (r > 0 && static_cast<Wide>(r) * r > n) --r;
  while (static_cast<Wide>(r + 1) * (r + 1) <= n) ++r;
  return r;
}

// Which side of the reference direction a vector lies on, for ordering angles exactly: 0 for
// angles [0, pi) counter-clockwise from it, 1 for [pi, 2 pi).
int halfOf(long long rx, long long ry, long long px, long long py) {
  Wide cross = static_cast<Wide>(rx) * py - static_cast<Wide>(ry) * px;
  Wide dot = static_cast<Wide>(rx) * px + static_cast<Wide>(ry) * py;
  return (cross > 0 || (cross == 0 && dot > 0)) ? 0 : 1;
}

// Whether the angle of p, counted counter-clockwise from r, is at most that of e. Vectors are in
// y-up orientation; exact in integers, so pixels on the end rays are decided the same way always.
bool angleWithin(long long rx, long long ry, long long px, long long py, long long ex,
                 long long ey) {
  if (px == 0 && py == 0) return true;
  int hp = halfOf(rx, ry, px, py);
  int he = halfOf(rx, ry, ex, ey);
  if (hp != he) return hp < he;
  Wide cross = static_cast<Wide>(px) * ey - static_cast<Wide>(py) * ex;
  return cross >= 0;
}

// The circle's pixels (cx +- a, cy +- b), (cx +- b, cy +- a) with b = round(sqrt(r^2 - a^2)),
// visiting only the values of a that can put a pixel on the screen, so that any radius is cheap.
template <typename Plot>
void forEachCirclePixel(long long cx, long long cy, long long r, Plot&& plot) {
  if (r < 0) return;
  auto bOf = [r](long long a) {
    Wide q = 4 * (static_cast<Wide>(r) * r - static_cast<Wide>(a) * a);
    return (isqrt(q) + 1) / 2;
  };
  // Largest a with a <= b(a): near r / sqrt 2.
  long long aMax = static_cast<long long>(static_cast<long double>(r) / std::sqrt(2.0L)) + 2;
  while (aMax > 0 && aMax > bOf(aMax)) --aMax;
  // The +- b pixels: since b falls as a grows, the a whose b lies in a range form one interval,
  // found by bisection for each bound.
  auto aWhereBAtMost = [&](long long limit) {  // smallest a with b(a) <= limit
    long long lo = 0, hi = aMax + 1;
    while (lo < hi) {
      long long mid = lo + (hi - lo) / 2;
      if (bOf(mid) <= limit)
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  };
  auto aWhereBAtLeast = [&](long long limit) {  // largest a with b(a) >= limit
    long long lo = -1, hi = aMax;
    while (lo < hi) {
      long long mid = lo + (hi - lo + 1) / 2;
      if (bOf(mid) >= limit)
        lo = mid;
      else
        hi = mid - 1;
    }
    return lo;
  };
  // The a for which centre + sign * a lies in [0, size).
  auto aRange = [](long long centre, int sign, long long size, long long& lo, long long& hi) {
    lo = sign > 0 ? -centre : centre - (size - 1);
    hi = sign > 0 ? size - 1 - centre : centre;
  };
  // Each of the eight pixel families (mirror signs, and a and b swapped) is visited only for the
  // a that put both of its coordinates on the screen: at most a screen width of steps each.
  for (int swap = 0; swap < 2; ++swap)
    for (int sx : {1, -1})
      for (int sy : {1, -1}) {
        // The coordinate that follows a, and the one that follows b.
        const long long aCentre = swap ? cy : cx, bCentre = swap ? cx : cy;
        const long long aSize = swap ? kH : kW, bSize = swap ? kW : kH;
        const int aSign = swap ? sy : sx, bSign = swap ? sx : sy;
        long long lo, hi, bLo, bHi;
        aRange(aCentre, aSign, aSize, lo, hi);
        aRange(bCentre, bSign, bSize, bLo, bHi);
        if (bHi < 0) continue;
        lo = std::max({lo, 0LL, aWhereBAtMost(bHi)});
        hi = std::min({hi, aMax, aWhereBAtLeast(std::max(bLo, 0LL))});
        for (long long a = lo; a <= hi; ++a) {
          const long long b = bOf(a);
          if (swap)
            plot(sx * b, sy * a);
          else
            plot(sx * a, sy * b);
        }
      }
}

void drawArcPixels(ScreenState& s, long long cx, long long cy, long long r, int colour, bool whole,
                   double start, double end) {
  long long sx = 0, sy = 0, ex = 0, ey = 0;
  if (!whole) {
    // End points as the program computes them, with y upwards.
    sx = roundHalfEven(static_cast<double>(r) * std::cos(start));
    sy = roundHalfEven(static_cast<double>(r) * std::sin(start));
    ex = roundHalfEven(static_cast<double>(r) * std::cos(end));
    ey = roundHalfEven(static_cast<double>(r) * std::sin(end));
    // When both ends round to one point, the angles decide between a dot and (nearly) the
    // whole way round: 0 to 2 pi is the whole circle, 0 to 0.001 a dot.
    if (sx == ex && sy == ey && start != end) {
      constexpr double kTurn = 2 * std::numbers::pi;
      double span = std::fmod(end - start, kTurn);
      if (span < 0) span += kTurn;
      if (span == 0 || span > std::numbers::pi) whole = true;
    }
    if (sx == 0 && sy == 0) whole = true;  // radius 0: the centre only
  }
  bool drawn = false;
  forEachCirclePixel(cx, cy, r, [&](long long dx, long long dyDown) {
    long long x = cx + dx, y = cy + dyDown;
    if (!onScreen(x, y)) return;
    if (!whole && !angleWithin(sx, sy, dx, -dyDown, ex, ey)) return;
    s.screen.pixels[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(colour);
    drawn = true;
  });
  if (drawn) touch(s);
}

}  // namespace

Rgb rgbOfDisplayColour(int c) {
  auto channel = [c](int primaryBit, int secondaryBit) {
    int p = (c >> primaryBit) & 1, q = (c >> secondaryBit) & 1;
    return static_cast<std::uint8_t>(0x55 * (2 * p + q));
  };
  return Rgb{channel(2, 5), channel(1, 4), channel(0, 3)};
}

namespace screen_ops {

int colourIndex(Number v) {
  return roundedResidue(v, 16);
}

long long mapX(const ScreenState& s, Number x) {
  if (!s.windowOn) return roundHalfEven(x);
  return roundHalfEven((static_cast<double>(x) - s.windowXMin) * (kScreenWidth - 1) /
                       (s.windowXMax - s.windowXMin));
}

long long mapY(const ScreenState& s, Number y) {
  if (!s.windowOn) return roundHalfEven(y);
  return roundHalfEven((kScreenHeight - 1) - (static_cast<double>(y) - s.windowYMin) *
                                                 (kScreenHeight - 1) /
                                                 (s.windowYMax - s.windowYMin));
}

void setPen(ScreenState& s, long long x, long long y) {
  constexpr long long lo = std::numeric_limits<std::int16_t>::min();
  constexpr long long hi = std::numeric_limits<std::int16_t>::max();
  s.penX = static_cast<std::int16_t>(std::clamp(x, lo, hi));
  s.penY = static_cast<std::int16_t>(std::clamp(y, lo, hi));
}

void plot(ScreenState& s, long long x, long long y, int colour) {
  if (!onScreen(x, y)) return;
  s.screen.pixels[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(colour & 15);
  touch(s);
}

void line(ScreenState& s, long long x1, long long y1, long long x2, long long y2, int colour) {
  const long long dx = x2 - x1, dy = y2 - y1;
  const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const long long big = xMajor ? adx : ady;    // D: pixels along the major axis, minus one
  const long long small = xMajor ? ady : adx;  // d
  const long long sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const long long sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const long long major0 = xMajor ? x1 : y1;
  const long long minor0 = xMajor ? y1 : x1;
  const long long majorLimit = (xMajor ? kW : kH) - 1;
  const long long minorLimit = (xMajor ? kH : kW) - 1;
  // Only the steps whose major coordinate lies on the screen can show.
  long long kLo, kHi;
  if (sMajor > 0) {
    kLo = -major0;
    kHi = majorLimit - major0;
  } else {
    kLo = major0 - majorLimit;
    kHi = major0;
  }
  kLo = std::max(kLo, 0LL);
  kHi = std::min(kHi, big);
  const auto c = static_cast<std::uint8_t>(colour & 15);
  bool drawn = false;
  for (long long k = kLo; k <= kHi; ++k) {
    long long offset = 0;
    if (big > 0) {
      // Minor offset k*d/D rounded to nearest, exact halves towards the start point.
      Wide num = 2 * static_cast<Wide>(k) * small + big - 1;
      offset = static_cast<long long>(num / (2 * static_cast<Wide>(big)));
    }
    long long major = major0 + sMajor * k;
    long long minor = minor0 + sMinor * offset;
    if (minor < 0 || minor > minorLimit) continue;
    long long x = xMajor ? major : minor;
    long long y = xMajor ? minor : major;
    s.screen.pixels[static_cast<std::size_t>(y * kW + x)] = c;
    drawn = true;
  }
  if (drawn) touch(s);
}

namespace {

// Finds the region into s.fillSpans; returns false when there is none. fillMask holds 1 for a
// pixel that may still join the region (not the border colour and not yet taken), so that every
// scan is a byte search (memchr), which the C library does many bytes at a time.
bool findRegion(ScreenState& s, long long x, long long y, int border) {
  s.fillSpans.clear();
  if (!onScreen(x, y)) return false;
  const auto* px = s.screen.pixels.data();
  const auto b = static_cast<std::uint8_t>(border & 15);
  if (px[y * kW + x] == b) return false;
  const std::size_t n = static_cast<std::size_t>(kW * kH);
  s.fillMask.resize(n);
  auto* open = s.fillMask.data();
  for (std::size_t i = 0; i < n; ++i) open[i] = px[i] != b;
  auto& stack = s.fillStack;
  stack.clear();
  stack.push_back(static_cast<std::int32_t>(y * kW + x));
  constexpr int w = static_cast<int>(kW);
  while (!stack.empty()) {
    const std::int32_t p = stack.back();
    stack.pop_back();
    if (!open[p]) continue;
    const int row = p / w;
    auto* line = open + row * w;
    const int at = p - row * w;
    const void* stopLeft = memrchr(line, 0, static_cast<std::size_t>(at));
    const int left =
        stopLeft ? static_cast<int>(static_cast<const std::uint8_t*>(stopLeft) - line) + 1 : 0;
    const void* stopRight = std::memchr(line + at, 0, static_cast<std::size_t>(w - at));
    const int right = stopRight
                          ? static_cast<int>(static_cast<const std::uint8_t*>(stopRight) - line) - 1
                          : w - 1;
    std::memset(line + left, 0, static_cast<std::size_t>(right - left + 1));
    s.fillSpans.push_back({static_cast<std::int16_t>(row), static_cast<std::int16_t>(left),
                           static_cast<std::int16_t>(right)});
    // One seed for each run of open pixels next to the span, above and below.
    for (int nr : {row - 1, row + 1}) {
      if (nr < 0 || nr >= kH) continue;
      const auto* next = open + nr * w;
      int cx = left;
      while (cx <= right) {
        const void* found = std::memchr(next + cx, 1, static_cast<std::size_t>(right - cx + 1));
        if (!found) break;
        const int runStart = static_cast<int>(static_cast<const std::uint8_t*>(found) - next);
        stack.push_back(nr * w + runStart);
        const void* runEnd =
            std::memchr(next + runStart, 0, static_cast<std::size_t>(right - runStart + 1));
        if (!runEnd) break;
        cx = static_cast<int>(static_cast<const std::uint8_t*>(runEnd) - next) + 1;
      }
    }
  }
  return true;
}

}  // namespace

void fill(ScreenState& s, long long x, long long y, int fillColour, int border) {
  if (!findRegion(s, x, y, border)) return;
  const auto c = static_cast<std::uint8_t>(fillColour & 15);
  for (const FillSpan& span : s.fillSpans)
    std::memset(s.screen.pixels.data() + span.y * kW + span.x0, c,
                static_cast<std::size_t>(span.x1 - span.x0 + 1));
  touch(s);
}

void fillTile(ScreenState& s, long long x, long long y, std::string_view tile, int border) {
  if (tile.empty() || !findRegion(s, x, y, border)) return;
  // Rows past the screen's height can never be reached by y mod rows.
  const std::size_t rows = std::min<std::size_t>((tile.size() + 3) / 4, kH);
  // Each pattern row expanded to a screen line: byte k of the row holds the bit of value 2^k,
  // bit 7 the leftmost of 8 pixels; the pattern repeats from x = 0.
  auto& lines = s.tileLines;
  lines.resize(rows * kW);
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t pattern[8];
    for (int px = 0; px < 8; ++px) {
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        std::size_t i = r * 4 + static_cast<std::size_t>(plane);
        auto byte = i < tile.size() ? static_cast<unsigned char>(tile[i]) : 0u;
        if ((byte >> (7 - px)) & 1) colour |= 1 << plane;
      }
      pattern[px] = static_cast<std::uint8_t>(colour);
    }
    for (long long px = 0; px < kW; ++px)
      lines[r * kW + static_cast<std::size_t>(px)] = pattern[px & 7];
  }
  for (const FillSpan& span : s.fillSpans) {
    const auto* from = lines.data() + static_cast<std::size_t>(span.y) % rows * kW;
    std::memcpy(s.screen.pixels.data() + span.y * kW + span.x0, from + span.x0,
                static_cast<std::size_t>(span.x1 - span.x0 + 1));
  }
  touch(s);
}

}  // namespace screen_ops

using namespace screen_ops;

void Console::setGraphicsMode() {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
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
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  s.screen.pixels.fill(0);
  setPen(s, kPenCentreX, kPenCentreY);
  s.cursorRow = 1;
  s.cursorCol = 1;
  s.transcript.clear();
  touch(s);
}

void Console::setColor(Number fg) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  s.foreground = colourIndex(fg);
}

void Console::setColor(Number fg, Number bg) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  s.foreground = colourIndex(fg);
  // In the graphics mode the background argument reprograms palette entry 0; the overscan
  // register is loaded with display colour 0.
  s.screen.palette[0] = static_cast<std::uint8_t>(roundedResidue(bg, 64));
  s.screen.border = 0;
  touch(s);
}

void Console::setPalette(Number index, Number displayColour) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const int i = roundedResidue(index, 16);
  const auto c = static_cast<std::uint8_t>(roundedResidue(displayColour, 64));
  s.screen.palette[static_cast<std::size_t>(i)] = c;
  if (i == 0) s.screen.border = c;
  touch(s);
}

void Console::drawLine(Number x1, Number y1, Number x2, Number y2, Number colour) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  long long px2 = mapX(s, x2), py2 = mapY(s, y2);
  line(s, mapX(s, x1), mapY(s, y1), px2, py2, colourIndex(colour));
  setPen(s, px2, py2);
}

void Console::drawBox(Number x1, Number y1, Number x2, Number y2, Number colour) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long ax = mapX(s, x1), ay = mapY(s, y1), bx = mapX(s, x2), by = mapY(s, y2);
  const int c = colourIndex(colour);
  line(s, ax, ay, bx, ay, c);
  line(s, bx, ay, bx, by, c);
  line(s, bx, by, ax, by, c);
  line(s, ax, by, ax, ay, c);
  setPen(s, bx, by);
}

void Console::fillBox(Number x1, Number y1, Number x2, Number y2, Number colour) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long ax = mapX(s, x1), ay = mapY(s, y1), bx = mapX(s, x2), by = mapY(s, y2);
  const long long left = std::max(std::min(ax, bx), 0LL);
  const long long right = std::min(std::max(ax, bx), kW - 1);
  const long long top = std::max(std::min(ay, by), 0LL);
  const long long bottom = std::min(std::max(ay, by), kH - 1);
  if (left <= right && top <= bottom) {
    const auto c = static_cast<std::uint8_t>(colourIndex(colour));
    for (long long y = top; y <= bottom; ++y)
      std::memset(s.screen.pixels.data() + y * kW + left, c,
                  static_cast<std::size_t>(right - left + 1));
    touch(s);
  }
  setPen(s, bx, by);
}

void Console::setPixel(Number x, Number y) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long px = mapX(s, x), py = mapY(s, y);
  plot(s, px, py, s.foreground);
  setPen(s, px, py);
}

void Console::resetPixel(Number x, Number y) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long px = mapX(s, x), py = mapY(s, y);
  plot(s, px, py, 0);
  setPen(s, px, py);
}

void Console::paint(Number x, Number y, Number fillColour, Number border) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long px = mapX(s, x), py = mapY(s, y);
  fill(s, px, py, colourIndex(fillColour), colourIndex(border));
  setPen(s, px, py);
}

void Console::paintTile(Number x, Number y, std::string_view tile, Number border) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long px = mapX(s, x), py = mapY(s, y);
  setPen(s, px, py);
  // An empty pattern is no argument the adapter can fill with.
  if (tile.empty()) {
    fail(failure::kIllegalFunctionCall);
    return;
  }
  fillTile(s, px, py, tile, colourIndex(border));
}

bool Console::getImage(Number x1, Number y1, Number x2, Number y2, Image& buffer) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long ax = mapX(s, x1), ay = mapY(s, y1), bx = mapX(s, x2), by = mapY(s, y2);
  setPen(s, ax, ay);
  if (!onScreen(ax, ay) || !onScreen(bx, by)) return fail(failure::kIllegalFunctionCall);
  const long long left = std::min(ax, bx), top = std::min(ay, by);
  buffer.width = static_cast<int>(std::max(ax, bx) - left + 1);
  buffer.height = static_cast<int>(std::max(ay, by) - top + 1);
  buffer.pixels.resize(static_cast<std::size_t>(buffer.width) *
                       static_cast<std::size_t>(buffer.height));
  for (int row = 0; row < buffer.height; ++row)
    std::memcpy(buffer.pixels.data() + static_cast<std::size_t>(row * buffer.width),
                s.screen.pixels.data() + (top + row) * kW + left,
                static_cast<std::size_t>(buffer.width));
  return true;
}

bool Console::putImage(Number x, Number y, const Image& buffer) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long px = mapX(s, x), py = mapY(s, y);
  setPen(s, px, py);
  const long long w = buffer.width, h = buffer.height;
  if (w < 0 || h < 0 || buffer.pixels.size() < static_cast<std::size_t>(w * h) || px < 0 ||
      py < 0 || px + w > kW || py + h > kH)
    return fail(failure::kIllegalFunctionCall);
  if (w == 0 || h == 0) return true;
  for (long long row = 0; row < h; ++row) {
    auto* out = s.screen.pixels.data() + (py + row) * kW + px;
    const auto* in = buffer.pixels.data() + row * w;
    for (long long i = 0; i < w; ++i) out[i] = static_cast<std::uint8_t>((out[i] ^ in[i]) & 15);
  }
  touch(s);
  return true;
}

Number Console::penX() const {
  return s_->screen.penX;
}
Number Console::penY() const {
  return s_->screen.penY;
}

void Console::drawCircle(Number x, Number y, Number radius, Number colour) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long cx = mapX(s, x), cy = mapY(s, y);
  drawArcPixels(s, cx, cy, roundHalfEven(radius), colourIndex(colour), true, 0, 0);
  setPen(s, cx, cy);
}

void Console::drawArc(Number x, Number y, Number radius, Number colour, double start, double end) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  const long long cx = mapX(s, x), cy = mapY(s, y);
  drawArcPixels(s, cx, cy, roundHalfEven(radius), colourIndex(colour), false, start, end);
  setPen(s, cx, cy);
}

bool Console::setWindow(Number x1, Number y1, Number x2, Number y2) {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  if (x1 == x2 || y1 == y2) return fail(failure::kIllegalFunctionCall);
  s.windowOn = true;
  s.windowXMin = std::min(x1, x2);
  s.windowXMax = std::max(x1, x2);
  s.windowYMin = std::min(y1, y2);
  s.windowYMax = std::max(y1, y2);
  return true;
}

void Console::resetWindow() {
  step();
  ScreenState& s = s_->screen;
  ++s.operations;
  s.windowOn = false;
}

}  // namespace tonalvia
