#pragma once
// The information page's diagram of the audible range against age: the two curves that bound its
// band, and what the diagram says about a frequency. The page draws the curves from these points
// and the hearing test reads its age band from them, so the two can never tell different stories.
#include <string>
#include <vector>

#include "console/numeric.h"
#include "console/screen.h"

namespace tonalvia {

struct WorldPoint {
  Number x = 0, y = 0;
};

// The diagram's coordinate window, in which the curves' points are given.
inline constexpr WorldWindow kAgeDiagramWindow{1, 1, 10000, 13000};

// The lower and upper limits of the audible range, as the page draws them: each point joined to
// the one before it. Every value is a whole number well inside a float's exact range, so the
// window's mapping alone decides the pixels.
const std::vector<WorldPoint>& lowerAgeCurve();
const std::vector<WorldPoint>& upperAgeCurve();

// A curve point as the diagram shows it: its pixel read off the diagram's axes (age 0 at
// x = 135, 48 pixels per 10 years; 0 Hz at y = 422, 32 pixels per 2000 Hz).
struct AgePoint {
  double ageYears = 0;
  double hz = 0;
};
std::vector<AgePoint> agePointsOf(const std::vector<WorldPoint>& curve);

// What the diagram says about `hz` (UTF-8): "im Diagramm typisch für etwa 31 bis 52 Jahre" for
// the ages at which it lies between the curves, rounded to whole years; "über der oberen Kurve"
// or "unter der unteren Kurve" when it lies beyond them at every age; empty for a value that is
// no frequency (NaN). Like the page, a rough orientation, no diagnosis.
std::string ageBandOf(Number hz);

}  // namespace tonalvia
