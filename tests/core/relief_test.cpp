// Raised and sunken edges: which pixels a relief colours, and in which colour.
#include "core/relief.h"

#include <gtest/gtest.h>

#include "support/machine.h"

namespace tonalvia::test {
namespace {

struct ReliefCase {
  const char* name;
  int x1, y1, x2, y2;
  Edges edges;
};

void PrintTo(const ReliefCase& c, std::ostream* os) {
  *os << c.name;
}

class Relief : public ::testing::TestWithParam<ReliefCase> {};

// The outline and nothing else: top and left edges in the first colour, bottom and right edges
// in the second, which also owns the bottom-left and top-right corners; the pen ends at the
// top-right corner.
TEST_P(Relief, ColoursTheOutlineWithTheLaterEdgeOwningTheCorners) {
  const ReliefCase& c = GetParam();
  Machine m;
  m.pc.setGraphicsMode();
  m.pc.setColor(3);  // a relief has its own colours, never the foreground
  drawRelief(m.pc, c.x1, c.y1, c.x2, c.y2, c.edges);
  int wrong = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool onOutline = (x >= c.x1 && x <= c.x2 && (y == c.y1 || y == c.y2)) ||
                             (y >= c.y1 && y <= c.y2 && (x == c.x1 || x == c.x2));
      const bool bottomOrRight = y == c.y2 || x == c.x2;
      const int want = !onOutline ? 0 : bottomOrRight ? c.edges.bottomRight : c.edges.topLeft;
      if (m.pc.screen().at(x, y) != want && ++wrong <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << int(m.pc.screen().at(x, y)) << ", not "
                      << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(m.pc.penX(), c.x2);
  EXPECT_EQ(m.pc.penY(), c.y1);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Relief,
    ::testing::Values(ReliefCase{"RaisedFrame", 70, 40, 560, 380, kRaised},
                      ReliefCase{"SunkenWell", 100, 55, 530, 102, kSunken},
                      ReliefCase{"KeySquareInItsOwnColours", 250, 334, 268, 351, {14, 8}},
                      ReliefCase{"TwoPixelsSquare", 10, 10, 11, 11, kRaised},
                      ReliefCase{"OnePixelHigh", 300, 200, 310, 200, kSunken},
                      ReliefCase{"AtTheScreenCorners", 0, 0, 639, 479, kRaised}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

}  // namespace
}  // namespace tonalvia::test
