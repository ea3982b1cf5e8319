#include "console/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "console/numeric.h"
#include "console/time.h"

namespace tonalvia::raster {
namespace {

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
// visiting only the values of a that can put a pixel on the bitmap, so that any radius is cheap.
template <typename Plot>
void forEachCirclePixel(const Bitmap& bitmap, long long cx, long long cy, long long r,
                        Plot&& plot) {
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
  // a that put both of its coordinates on the bitmap: at most a bitmap width of steps each.
  for (int swap = 0; swap < 2; ++swap)
    for (int sx : {1, -1})
      for (int sy : {1, -1}) {
        // The coordinate that follows a, and the one that follows b.
        const long long aCentre = swap ? cy : cx, bCentre = swap ? cx : cy;
        const long long aSize = swap ? bitmap.height : bitmap.width;
        const long long bSize = swap ? bitmap.width : bitmap.height;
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

bool arcPixels(Bitmap b, long long cx, long long cy, long long r, std::uint8_t colour, bool whole,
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
  forEachCirclePixel(b, cx, cy, r, [&](long long dx, long long dyDown) {
    long long x = cx + dx, y = cy + dyDown;
    if (!b.contains(x, y)) return;
    if (!whole && !angleWithin(sx, sy, dx, -dyDown, ex, ey)) return;
    b.row(y)[x] = colour;
    drawn = true;
  });
  return drawn;
}

// Finds the region into work.spans; returns false when there is none. work.mask holds 1 for a
// pixel that may still join the region (not the border colour and not yet taken), so that every
// scan is a byte search (memchr), which the C library does many bytes at a time.
bool findRegion(Bitmap b, FillWork& work, long long x, long long y, std::uint8_t border) {
  work.spans.clear();
  if (!b.contains(x, y)) return false;
  const auto* px = b.pixels;
  if (b.row(y)[x] == border) return false;
  const auto n = static_cast<std::size_t>(b.width * b.height);
  work.mask.resize(n);
  auto* open = work.mask.data();
  for (std::size_t i = 0; i < n; ++i) open[i] = px[i] != border;
  auto& stack = work.stack;
  stack.clear();
  stack.push_back(static_cast<std::int32_t>(y * b.width + x));
  const auto w = static_cast<int>(b.width);
  const auto h = static_cast<int>(b.height);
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
    work.spans.push_back({static_cast<std::int16_t>(row), static_cast<std::int16_t>(left),
                          static_cast<std::int16_t>(right)});
    // One seed for each run of open pixels next to the span, above and below.
    for (int nr : {row - 1, row + 1}) {
      if (nr < 0 || nr >= h) continue;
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

bool plot(Bitmap b, long long x, long long y, std::uint8_t colour) {
  if (!b.contains(x, y)) return false;
  b.row(y)[x] = colour;
  return true;
}

bool line(Bitmap b, long long x1, long long y1, long long x2, long long y2, std::uint8_t colour) {
  const long long dx = x2 - x1, dy = y2 - y1;
  const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const long long big = xMajor ? adx : ady;    // D: pixels along the major axis, minus one
  const long long small = xMajor ? ady : adx;  // d
  const long long sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const long long sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const long long major0 = xMajor ? x1 : y1;
  const long long minor0 = xMajor ? y1 : x1;
  const long long majorLimit = (xMajor ? b.width : b.height) - 1;
  const long long minorLimit = (xMajor ? b.height : b.width) - 1;
  // Only the steps whose major coordinate lies on the bitmap can show.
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
    b.row(y)[x] = colour;
    drawn = true;
  }
  return drawn;
}

bool fillRect(Bitmap b, long long x1, long long y1, long long x2, long long y2,
              std::uint8_t colour) {
  const long long left = std::max(std::min(x1, x2), 0LL);
  const long long right = std::min(std::max(x1, x2), b.width - 1);
  const long long top = std::max(std::min(y1, y2), 0LL);
  const long long bottom = std::min(std::max(y1, y2), b.height - 1);
  if (left > right || top > bottom) return false;
  for (long long y = top; y <= bottom; ++y)
    std::memset(b.row(y) + left, colour, static_cast<std::size_t>(right - left + 1));
  return true;
}

bool circle(Bitmap b, long long cx, long long cy, long long r, std::uint8_t colour) {
  return arcPixels(b, cx, cy, r, colour, true, 0, 0);
}

bool arc(Bitmap b, long long cx, long long cy, long long r, std::uint8_t colour, double start,
         double end) {
  return arcPixels(b, cx, cy, r, colour, false, start, end);
}

bool fill(Bitmap b, FillWork& work, long long x, long long y, std::uint8_t colour,
          std::uint8_t border) {
  if (!findRegion(b, work, x, y, border)) return false;
  for (const FillWork::Span& span : work.spans)
    std::memset(b.row(span.y) + span.x0, colour, static_cast<std::size_t>(span.x1 - span.x0 + 1));
  return true;
}

bool fillTile(Bitmap b, FillWork& work, long long x, long long y, std::string_view tile,
              std::uint8_t border) {
  if (tile.empty() || !findRegion(b, work, x, y, border)) return false;
  const auto w = static_cast<std::size_t>(b.width);
  // Rows past the bitmap's height can never be reached by y mod rows.
  const std::size_t rows =
      std::min<std::size_t>((tile.size() + 3) / 4, static_cast<std::size_t>(b.height));
  // Each pattern row expanded to a bitmap line: byte k of the row holds the bit of value 2^k,
  // bit 7 the leftmost of 8 pixels; the pattern repeats from x = 0.
  auto& lines = work.tileLines;
  lines.resize(rows * w);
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
    for (std::size_t px = 0; px < w; ++px) lines[r * w + px] = pattern[px & 7];
  }
  for (const FillWork::Span& span : work.spans) {
    const auto* from = lines.data() + static_cast<std::size_t>(span.y) % rows * w;
    std::memcpy(b.row(span.y) + span.x0, from + span.x0,
                static_cast<std::size_t>(span.x1 - span.x0 + 1));
  }
  return true;
}

bool getImage(Bitmap b, long long x1, long long y1, long long x2, long long y2, Image& image) {
  if (!b.contains(x1, y1) || !b.contains(x2, y2)) return false;
  const long long left = std::min(x1, x2), top = std::min(y1, y2);
  image.width = static_cast<int>(std::max(x1, x2) - left + 1);
  image.height = static_cast<int>(std::max(y1, y2) - top + 1);
  image.pixels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
  for (int row = 0; row < image.height; ++row)
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(row * image.width),
                b.row(top + row) + left, static_cast<std::size_t>(image.width));
  return true;
}

bool putImage(Bitmap b, long long x, long long y, const Image& image) {
  const long long w = image.width, h = image.height;
  if (w < 0 || h < 0 || image.pixels.size() < static_cast<std::size_t>(w * h) || x < 0 || y < 0 ||
      x + w > b.width || y + h > b.height)
    return false;
  for (long long row = 0; row < h; ++row) {
    auto* out = b.row(y + row) + x;
    const auto* in = image.pixels.data() + row * w;
    for (long long i = 0; i < w; ++i) out[i] = static_cast<std::uint8_t>((out[i] ^ in[i]) & 15);
  }
  return true;
}

}  // namespace tonalvia::raster
