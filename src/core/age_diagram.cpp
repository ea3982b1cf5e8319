#include "core/age_diagram.h"

#include <cmath>
#include <optional>

namespace tonalvia {

namespace {

// The diagram's axes in pixels, as its grid and labels show them.
constexpr double kAgeZeroX = 135;
constexpr double kPixelsPerYear = 48.0 / 10;
constexpr double kZeroHzY = 422;
constexpr double kHzPerPixel = 2000.0 / 32;

std::vector<WorldPoint> makeLowerCurve() {
  std::vector<WorldPoint> c{{2120, 3800 + 5950}};
  for (int i = 10; i <= 45; ++i)
    c.push_back(
        {static_cast<Number>(2200 + 49 * (i - 10)), static_cast<Number>(3800 + 6000 - i * i)});
  for (int i = -45; i <= -5; ++i)
    c.push_back(
        {static_cast<Number>(4800 + 49 * (i + 45)), static_cast<Number>(3800 + i * i + 300)});
  c.push_back({8850, 3500});
  return c;
}

std::vector<WorldPoint> makeUpperCurve() {
  std::vector<WorldPoint> c{{2120, 3800 + 6400}};
  for (int i = 5; i <= 40; ++i)
    c.push_back(
        {static_cast<Number>(3700 + 49 * (i - 5)), static_cast<Number>(3800 + 6000 - i * i)});
  for (int i = -40; i <= -5; ++i)
    c.push_back(
        {static_cast<Number>(6500 + 49 * (i + 40)), static_cast<Number>(3800 + i * i + 300)});
  c.push_back({8850, 4000});
  return c;
}

// Both curves fall with age (checked by the tests), so each meets a frequency in one stretch.
// The youngest age at which the curve has come down to hz; nothing when it stays above it.
std::optional<double> firstAgeAtOrBelow(const std::vector<AgePoint>& c, double hz) {
  if (c.front().hz <= hz) return c.front().ageYears;
  for (std::size_t i = 0; i + 1 < c.size(); ++i) {
    const AgePoint& a = c[i];
    const AgePoint& b = c[i + 1];
    if (b.hz <= hz) return a.ageYears + (a.hz - hz) / (a.hz - b.hz) * (b.ageYears - a.ageYears);
  }
  return std::nullopt;
}

// The oldest age at which the curve still reaches hz; nothing when it stays below it.
std::optional<double> lastAgeAtOrAbove(const std::vector<AgePoint>& c, double hz) {
  if (c.back().hz >= hz) return c.back().ageYears;
  for (std::size_t i = c.size() - 1; i > 0; --i) {
    const AgePoint& a = c[i - 1];
    const AgePoint& b = c[i];
    if (a.hz >= hz) return a.ageYears + (a.hz - hz) / (a.hz - b.hz) * (b.ageYears - a.ageYears);
  }
  return std::nullopt;
}

}  // namespace

const std::vector<WorldPoint>& lowerAgeCurve() {
  static const std::vector<WorldPoint> curve = makeLowerCurve();
  return curve;
}

const std::vector<WorldPoint>& upperAgeCurve() {
  static const std::vector<WorldPoint> curve = makeUpperCurve();
  return curve;
}

std::vector<AgePoint> agePointsOf(const std::vector<WorldPoint>& curve) {
  std::vector<AgePoint> points;
  points.reserve(curve.size());
  for (const WorldPoint& p : curve) {
    const auto x = static_cast<double>(windowPixelX(kAgeDiagramWindow, p.x));
    const auto y = static_cast<double>(windowPixelY(kAgeDiagramWindow, p.y));
    points.push_back({(x - kAgeZeroX) / kPixelsPerYear, (kZeroHzY - y) * kHzPerPixel});
  }
  return points;
}

std::string ageBandOf(Number hz) {
  if (std::isnan(hz)) return {};
  static const std::vector<AgePoint> lower = agePointsOf(lowerAgeCurve());
  static const std::vector<AgePoint> upper = agePointsOf(upperAgeCurve());
  const std::optional<double> from = firstAgeAtOrBelow(lower, hz);
  if (!from) return "unter der unteren Kurve";
  const std::optional<double> to = lastAgeAtOrAbove(upper, hz);
  if (!to) return "über der oberen Kurve";
  const int youngest = roundHalfEven(*from), oldest = roundHalfEven(*to);
  if (youngest >= oldest)
    return "im Diagramm typisch für etwa " + std::to_string(oldest) + " Jahre";
  return "im Diagramm typisch für etwa " + std::to_string(youngest) + " bis " +
         std::to_string(oldest) + " Jahre";
}

}  // namespace tonalvia
