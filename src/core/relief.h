#pragma once
// Relief: light falls from the top left, so a raised shape is white there and dark grey at the
// bottom and right, a sunken (or pressed) shape the other way round.
#include "console/console.h"

namespace tonalvia {

// The colours of a shape's top and left edges and of its bottom and right edges.
struct Edges {
  Number topLeft;
  Number bottomRight;
};
inline constexpr Edges kRaised{15, 8};
inline constexpr Edges kSunken{8, 15};

// A rectangle's edges as four lines: top (left to right), left (top to bottom), bottom (left to
// right), right (bottom to top). Lines include their end points, so the later line of each
// meeting pair owns the corner: bottom-left and top-right end up in the bottom/right colour. The
// order is part of the look and must not be "simplified" into drawBox. The pen ends at (x2, y1).
void drawRelief(Console& pc, Number x1, Number y1, Number x2, Number y2, Edges edges);

}  // namespace tonalvia
