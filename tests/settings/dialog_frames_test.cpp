// The settings screens' frames: every pixel they set, in which colour, and where the pen ends.
#include "core/dialog_frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "support/fake_host.h"

namespace tonalvia::test {
namespace {

using Pixels = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

struct Line {
  int x1, y1, x2, y2, colour;
};

// The frames are axis-parallel lines with both end points included, drawn in this order, so the
// later of two meeting lines owns the corner.
constexpr std::array<Line, 8> kFrameAndHeadline{{
    {70, 40, 560, 40, 15},
    {70, 40, 70, 380, 15},
    {70, 380, 560, 380, 8},
    {560, 380, 560, 40, 8},
    {100, 55, 530, 55, 8},
    {100, 55, 100, 102, 8},
    {100, 102, 530, 102, 15},
    {530, 102, 530, 55, 15},
}};
constexpr std::array<Line, 4> kFieldWell{{
    {100, 330, 530, 330, 8},
    {100, 330, 100, 357, 8},
    {100, 357, 530, 357, 15},
    {530, 357, 530, 330, 15},
}};
constexpr std::array<Line, 4> kInputBar{{
    {170, 410, 470, 410, 15},
    {170, 410, 170, 435, 15},
    {170, 435, 470, 435, 8},
    {470, 435, 470, 410, 8},
}};

template <std::size_t N>
void paint(Pixels& px, const std::array<Line, N>& lines) {
  for (const Line& l : lines) {
    for (int y = std::min(l.y1, l.y2); y <= std::max(l.y1, l.y2); ++y)
      for (int x = std::min(l.x1, l.x2); x <= std::max(l.x1, l.x2); ++x)
        px[static_cast<std::size_t>(y) * kScreenWidth + x] = static_cast<std::uint8_t>(l.colour);
  }
}

Pixels expected(bool withField) {
  Pixels px{};
  paint(px, kFrameAndHeadline);
  if (withField) paint(px, kFieldWell);
  paint(px, kInputBar);
  return px;
}

class DialogFrames : public ::testing::TestWithParam<bool> {
 protected:
  DialogFrames() : pc(host), p(pc) {
    pc.setGraphicsMode();
    pc.clearScreen();
  }
  void drawFrame() {
    if (GetParam()) {
      drawDialogFrameWithField(p);
    } else {
      drawDialogFrame(p);
    }
  }
  FakeHost host;
  Console pc;
  Program p;
};

TEST_P(DialogFrames, SetExactlyTheFrameLinesAndLeaveThePenAtTheKeyBar) {
  pc.setColor(3);  // the frames use their own colours, never the foreground
  drawFrame();
  const Pixels want = expected(GetParam());
  int wrong = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (pc.screen().at(x, y) != want[static_cast<std::size_t>(y) * kScreenWidth + x] &&
          ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(pc.screen().at(x, y));
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(pc.penX(), 470);
  EXPECT_EQ(pc.penY(), 410);
}

TEST_P(DialogFrames, CornersBelongToTheLaterLine) {
  drawFrame();
  const Screen& s = pc.screen();
  EXPECT_EQ(s.at(70, 380), 8);
  EXPECT_EQ(s.at(70, 40), 15);
  EXPECT_EQ(s.at(560, 40), 8);
  EXPECT_EQ(s.at(100, 102), 15);
  EXPECT_EQ(s.at(530, 55), 15);
  EXPECT_EQ(s.at(170, 435), 8);
  EXPECT_EQ(s.at(470, 410), 8);
  if (GetParam()) {
    EXPECT_EQ(s.at(100, 357), 15);
    EXPECT_EQ(s.at(530, 330), 15);
  } else {
    EXPECT_EQ(s.at(100, 357), 0);
  }
}

TEST_P(DialogFrames, DrawingTwiceChangesNothing) {
  drawFrame();
  const Screen once = pc.screen();
  drawFrame();
  EXPECT_EQ(pc.screen().pixels, once.pixels);
}

// Row 22 between columns 14 and 66 lies inside the field well, row 27 between columns 23 and 58
// inside the input bar: no line crosses those cells.
TEST_P(DialogFrames, TextCellsOfRows22And27AreInsideTheWells) {
  drawFrame();
  auto cellsClear = [&](int row, int first, int last) {
    for (int y = 16 * (row - 1); y < 16 * row; ++y)
      for (int x = 8 * (first - 1); x < 8 * last; ++x)
        if (pc.screen().at(x, y) != 0) return false;
    return true;
  };
  EXPECT_TRUE(cellsClear(22, 14, 66));
  EXPECT_TRUE(cellsClear(27, 23, 58));
  EXPECT_TRUE(cellsClear(5, 14, 66));
  EXPECT_TRUE(cellsClear(6, 14, 66));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutField, DialogFrames, ::testing::Bool(),
                         [](const auto& tpi) { return tpi.param ? "WithField" : "Plain"; });

}  // namespace
}  // namespace tonalvia::test
