#pragma once
// Reading the frequency generator's screen: the two counters, the knob on the slider scale and the
// needle of the gauge.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace tonalvia::test {

// The generator from the first main menu: "3" pressed at this tick.
inline Script& enterGenerator(Script& s, double tick = 80.2) {
  return s.atTick(tick).keys("3");
}

// The counters as they read, one character per position: the digit whose glyph, drawn into a
// cleared cell, gives exactly the cell's pixels; '?' where none does.
std::string readFrequencyCounter(const Shot& p);
std::string readStepCounter(const Shot& p);

// The knob's left column: the slider scale compared with the bare scale of 85 tick marks must
// differ in exactly one 6-pixel-wide column block, rows 366 ... 404, each pixel by exclusive-or
// with colour 6. -1 when the scale is bare, -2 when the difference is not such a knob.
int knobLeft(const Shot& p);

// The needle from the pivot (357, 330) to the tip: the black pixels of the gauge face form one
// straight line of max(|dx|, |dy|) + 1 pixels that starts at the pivot and ends at the tip.
::testing::AssertionResult needleTo(const Shot& p, int tipX, int tipY);

// Pixels that differ between two pictures, within the rectangle and outside it.
struct Difference {
  int inside = 0;
  int outside = 0;
};
Difference differenceAround(const Shot& a, const Shot& b, int x1, int y1, int x2, int y2);

}  // namespace tonalvia::test
