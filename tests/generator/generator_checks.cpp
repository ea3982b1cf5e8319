/*
 * Turns shots of the generator screen into values a test can compare, working from pixels alone.
 * Counters are read by matching each cell against reference pictures of the ten digits, which are
 * drawn through the program's own glyph table on first use and then shared by both counters. The
 * knob is found as the deviation from a computed bare scale, and the needle by collecting its
 * coloured pixels and checking their number and spread. A reading that fits nothing comes back as
 * '?', a negative code or a failure message, so the calling test reports it.
 */
#include "generator/generator_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "console/console.h"
#include "core/big_text.h"
#include "core/program_state.h"
#include "support/fake_host.h"

namespace tonalvia::test {

namespace {

// Corners are inclusive, and the pen is where the digit's strokes start: 5 right of the left edge
// on the bottom row in the frequency cells, 1 in from the left and bottom edges in the step cells.
struct Cell {
  int x1, y1, x2, y2, penX, penY;
};
// The counter cells and glyph pens of the generator screen.
constexpr std::array<Cell, 5> kFrequencyCells{{{130, 79, 190, 162, 135, 162},
                                               {210, 79, 270, 162, 215, 162},
                                               {290, 79, 350, 162, 295, 162},
                                               {370, 79, 430, 162, 375, 162},
                                               {450, 79, 510, 162, 455, 162}}};
constexpr std::array<Cell, 3> kStepCells{{{479, 240, 501, 274, 480, 273},
                                          {504, 240, 526, 274, 505, 273},
                                          {529, 240, 551, 274, 530, 273}}};

// Each digit drawn with the program's own font into every counter cell of a blank screen: the
// frequency cells at scale 20, the step cells at scale 8.
const std::array<Shot, 10>& referenceDigits() {
  // Built once, on the first call. Each digit gets a fresh console, so no strokes of another digit
  // can remain in its picture.
  static const std::array<Shot, 10> refs = [] {
    std::array<Shot, 10> r;
    for (int d = 0; d < 10; ++d) {
      FakeHost host;
      Console pc(host);
      Program program(pc);
      buildGlyphTable(program);
      pc.setGraphicsMode();
      auto drawInto = [&](const Cell& c) {
        // Background pixels are compared as well as strokes, so this fill must give the colour the
        // program clears its cells to, or no digit would match.
        pc.fillBox(c.x1, c.y1, c.x2, c.y2, 7);
        pc.resetPixel(c.penX, c.penY);
        for (const std::string& s : program.glyphTable.at(static_cast<unsigned char>('0' + d))) {
          pc.draw(s);
        }
      };
      pc.draw("s20");
      for (const Cell& c : kFrequencyCells) drawInto(c);
      pc.draw("s8");
      for (const Cell& c : kStepCells) drawInto(c);
      r[d] = shotOf(pc.screen());
    }
    return r;
  }();
  return refs;
}

// A single differing pixel anywhere in the cell, edges included, rejects the match.
bool sameCell(const Shot& a, const Shot& b, const Cell& c) {
  for (int y = c.y1; y <= c.y2; ++y) {
    for (int x = c.x1; x <= c.x2; ++x) {
      if (a.at(x, y) != b.at(x, y)) return false;
    }
  }
  return true;
}

template <std::size_t N>
std::string readCounter(const Shot& p, const std::array<Cell, N>& cells) {
  std::string digits;
  for (const Cell& c : cells) {
    // An unmatched cell keeps its '?', so the text always has one character per cell and shows
    // which position failed.
    char shown = '?';
    for (int d = 0; d < 10; ++d) {
      if (sameCell(p, referenceDigits()[d], c)) shown = static_cast<char>('0' + d);
    }
    digits += shown;
  }
  return digits;
}

// The bare slider scale: tick marks of 5 x 40 pixels every 6 pixels from x = 70 to 574, y 365 to
// 405, top and left edges colour 14, bottom and right edges colour 8, inside colour 0.
int bareSlider(int x, int y) {
  if (x < 70 || x > 579 || y < 365 || y > 405) return 0;
  // Column within a tick: x = 81 gives 11 % 6 = 5, a right edge.
  const int m = (x - 70) % 6;
  // Tested before the bottom and right edges, so the shared corners, such as (75, 365), take
  // colour 14.
  if (y == 365 || m == 0) return 14;
  if (y == 405 || m == 5) return 8;
  return 0;
}

}  // namespace

std::string readFrequencyCounter(const Shot& p) {
  return readCounter(p, kFrequencyCells);
}
std::string readStepCounter(const Shot& p) {
  return readCounter(p, kStepCells);
}

int knobLeft(const Shot& p) {
  std::set<int> columns;
  for (int y = 360; y <= 408; ++y) {  // the scale labels start at y = 410
    for (int x = 60; x <= 590; ++x) {
      if (p.at(x, y) == bareSlider(x, y)) continue;
      if (y < 366 || y > 404) return -2;  // the knob's top and bottom rows change nothing
      columns.insert(x);
    }
  }
  if (columns.empty()) return -1;
  const int left = *columns.begin();
  // The set is ordered and free of duplicates, so six columns spanning left to left + 5 must be
  // adjacent.
  if (columns.size() != 6 || *columns.rbegin() != left + 5) return -2;
  // The first scan only showed that each column differs somewhere; this one demands the exact
  // exclusive-or at every pixel, which turns 14 into 8, 8 into 14 and 0 into 6.
  for (int y = 366; y <= 404; ++y) {
    for (int x = left; x <= left + 5; ++x) {
      if (p.at(x, y) != (bareSlider(x, y) ^ 6)) return -2;
    }
  }
  return left;
}

::testing::AssertionResult needleTo(const Shot& p, int tipX, int tipY) {
  constexpr int kPivotX = 357, kPivotY = 330;
  std::set<std::pair<int, int>> black;
  for (int y = 240; y <= 331; ++y) {
    for (int x = 271; x <= 444; ++x) {
      if (p.at(x, y) == 6) black.insert({x, y});
    }
  }
  const int dx = tipX - kPivotX, dy = tipY - kPivotY;
  // For the tip (287, 290), dx = -70 and dy = -40 give 70 steps, hence 71 pixels.
  const int steps = std::max(std::abs(dx), std::abs(dy));
  if (!black.count({kPivotX, kPivotY})) return ::testing::AssertionFailure() << "pivot not black";
  if (!black.count({tipX, tipY})) {
    auto f = ::testing::AssertionFailure() << "tip (" << tipX << ", " << tipY << ") not black;";
    for (const auto& [x, y] : black) {
      // Lists the pixels about as far out as the expected tip, so the message shows where the
      // needle really ended.
      if (std::max(std::abs(x - kPivotX), std::abs(y - kPivotY)) >= steps - 1) {
        f << " far pixel (" << x << ", " << y << ")";
      }
    }
    return f;
  }
  if (static_cast<int>(black.size()) != steps + 1) {
    return ::testing::AssertionFailure()
           << black.size() << " black pixels in the face, a line has " << steps + 1;
  }
  // One pixel per step along the major axis, each within the line's bounding box.
  std::set<int> major;
  // With the count already right, steps + 1 distinct major coordinates leave exactly one pixel for
  // each.
  for (const auto& [x, y] : black) {
    if (x < std::min(kPivotX, tipX) || x > std::max(kPivotX, tipX) || y < std::min(kPivotY, tipY) ||
        y > std::max(kPivotY, tipY)) {
      return ::testing::AssertionFailure() << "(" << x << ", " << y << ") off the line";
    }
    major.insert(std::abs(dx) >= std::abs(dy) ? x : y);
  }
  if (static_cast<int>(major.size()) != steps + 1) {
    return ::testing::AssertionFailure() << "not one pixel per step";
  }
  return ::testing::AssertionSuccess();
}

// Compares the whole 640 x 480 screen; the rectangle's edges count as inside.
Difference differenceAround(const Shot& a, const Shot& b, int x1, int y1, int x2, int y2) {
  Difference d;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      if (x >= x1 && x <= x2 && y >= y1 && y <= y2) {
        ++d.inside;
      } else {
        ++d.outside;
      }
    }
  }
  return d;
}

}  // namespace tonalvia::test
