// The settings screens' frames: the pictures they draw, their corners, and where the pen ends.
#include "core/dialog_frames.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/test_support.h"

namespace tonalvia::test {
namespace {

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

TEST_P(DialogFrames, MatchTheReviewedPictureAndLeaveThePenAtTheKeyBar) {
  pc.setColor(3);  // the frames use their own colours, never the foreground
  drawFrame();
  EXPECT_TRUE(matchesPicture(
      pc.screen(), fixture("core", GetParam() ? "dialog_frame_field.png" : "dialog_frame.png")));
  EXPECT_EQ(pc.penX(), 470);
  EXPECT_EQ(pc.penY(), 410);
}

TEST_P(DialogFrames, CornersBelongToTheLaterLine) {
  drawFrame();
  struct Corner {
    int x, y, colour;
  };
  const int well = GetParam() ? 15 : 0;  // the field well's bottom-left and top-right corners
  for (const Corner& c : {Corner{70, 380, 8},
                          {70, 40, 15},
                          {560, 40, 8},
                          {100, 102, 15},
                          {530, 55, 15},
                          {170, 435, 8},
                          {470, 410, 8},
                          {100, 357, well},
                          {530, 330, well}}) {
    EXPECT_EQ(pc.screen().at(c.x, c.y), c.colour) << "(" << c.x << ", " << c.y << ")";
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
