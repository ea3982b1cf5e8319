// The information page's diagram read as an age band: the curves as the page draws them, read off
// its axes, and what they say about a frequency across the whole diagram and beyond it.
#include "core/age_diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tonalvia {
namespace {

struct BandCase {
  Number hz;
  const char* band;
};
void PrintTo(const BandCase& c, std::ostream* os) {
  *os << c.hz << " Hz";
}

constexpr Number kInf = std::numeric_limits<Number>::infinity();

const BandCase kBands[] = {
    // The example of the results table: both curves crossed between their points.
    {12061, "im Diagramm typisch für etwa 31 bis 52 Jahre"},
    {15000, "im Diagramm typisch für etwa 22 bis 45 Jahre"},
    {13000, "im Diagramm typisch für etwa 28 bis 50 Jahre"},
    {8000, "im Diagramm typisch für etwa 45 bis 65 Jahre"},
    // On points of both curves (ages 60 and 80 exactly); 37.5 years rounds to even.
    {6000, "im Diagramm typisch für etwa 60 bis 80 Jahre"},
    {10000, "im Diagramm typisch für etwa 38 bis 57 Jahre"},
    // The young end: the lower curve starts at 18875 Hz, the upper at 19937.5 Hz, at age 0;
    // the upper curve runs level at 18875 Hz from 22.5 to 23.1 years.
    {19000, "im Diagramm typisch für etwa 0 bis 20 Jahre"},
    {18875, "im Diagramm typisch für etwa 0 bis 23 Jahre"},
    {19937.5F, "im Diagramm typisch für etwa 0 Jahre"},
    {19938, "über der oberen Kurve"},
    {20000, "über der oberen Kurve"},
    // Beyond the frequency axis, which ends at 20000 Hz.
    {25000, "über der oberen Kurve"},
    {kInf, "über der oberen Kurve"},
    // The old end, 89.8 years: the upper curve ends at 5625 Hz, the lower at 4500 Hz.
    {5625, "im Diagramm typisch für etwa 68 bis 90 Jahre"},
    {5000, "im Diagramm typisch für etwa 80 bis 90 Jahre"},
    {4500, "im Diagramm typisch für etwa 90 Jahre"},
    {4499, "unter der unteren Kurve"},
    {3000, "unter der unteren Kurve"},
    // Below the frequency axis.
    {0, "unter der unteren Kurve"},
    {-100, "unter der unteren Kurve"},
    {-kInf, "unter der unteren Kurve"},
};

class AgeBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(AgeBand, ReadsTheDiagramsCurves) {
  EXPECT_EQ(ageBandOf(GetParam().hz), GetParam().band);
}

INSTANTIATE_TEST_SUITE_P(AcrossTheDiagram, AgeBand, ::testing::ValuesIn(kBands));

TEST(AgeBandOf, NoFrequencyNoBand) {
  EXPECT_EQ(ageBandOf(std::numeric_limits<Number>::quiet_NaN()), "");
}

// What the band relies on: read off the axes, each curve lies inside the diagram's area, starts
// at age 0 and ends at the same age, falls with age (so a frequency meets it in one stretch),
// and the lower one never rises above the upper one.
TEST(AgeDiagramCurves, FallWithAgeInsideTheDiagramTheLowerBelowTheUpper) {
  const std::vector<AgePoint> lower = agePointsOf(lowerAgeCurve());
  const std::vector<AgePoint> upper = agePointsOf(upperAgeCurve());
  ASSERT_EQ(lower.size(), 79u);
  ASSERT_EQ(upper.size(), 74u);
  for (const auto* curve : {&lower, &upper}) {
    EXPECT_EQ(curve->front().ageYears, 0);
    EXPECT_NEAR(curve->back().ageYears, 89.79, 0.01);
    for (std::size_t i = 0; i < curve->size(); ++i) {
      const AgePoint& p = (*curve)[i];
      // The yellow area: x 135-567 (90 years), y 103-421.
      EXPECT_GE(p.ageYears, 0);
      EXPECT_LE(p.ageYears, 90);
      EXPECT_GT(p.hz, 0);
      EXPECT_LE(p.hz, 20000);
      if (i == 0) continue;
      EXPECT_GE(p.ageYears, (*curve)[i - 1].ageYears) << i;
      EXPECT_LE(p.hz, (*curve)[i - 1].hz) << i;
    }
  }
  // The upper curve at each point of the lower one lies at or above it.
  for (const AgePoint& p : lower) {
    std::size_t j = 1;
    while (j + 1 < upper.size() && upper[j].ageYears < p.ageYears) ++j;
    const AgePoint& a = upper[j - 1];
    const AgePoint& b = upper[j];
    const double upperHz =
        b.ageYears == a.ageYears
            ? b.hz
            : a.hz + (b.hz - a.hz) * (p.ageYears - a.ageYears) / (b.ageYears - a.ageYears);
    EXPECT_LE(p.hz, upperHz) << "at " << p.ageYears << " years";
  }
}

// The points read as the pixels the page draws: the first of the lower curve is world
// (2120, 9750), pixel (135, 120): age 0 at 18875 Hz.
TEST(AgeDiagramCurves, ReadThroughTheWindowsPixels) {
  EXPECT_EQ(windowPixelX(kAgeDiagramWindow, 2120), 135);
  EXPECT_EQ(windowPixelY(kAgeDiagramWindow, 9750), 120);
  const AgePoint first = agePointsOf(lowerAgeCurve()).front();
  EXPECT_EQ(first.ageYears, 0);
  EXPECT_EQ(first.hz, 18875);
  // The last point of each: world x 8850, pixel 566.
  EXPECT_EQ(windowPixelX(kAgeDiagramWindow, 8850), 566);
  EXPECT_EQ(agePointsOf(upperAgeCurve()).back().hz, 5625);
}

}  // namespace
}  // namespace tonalvia
