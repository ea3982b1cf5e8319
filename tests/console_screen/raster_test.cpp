// The raster on tiny bitmaps, pixel for pixel. A picture is one string per row: '.' is colour 0,
// a hex digit that colour.
#include "console/raster.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace tonalvia::raster {
namespace {

// Half a turn in radians, the unit of the arc angles below.
constexpr double kPi = std::numbers::pi;

// A bitmap that owns its pixels.
struct Picture {
  long long width = 0, height = 0;
  std::vector<std::uint8_t> pixels;

  // Row 0 sets the width, so the list must not be empty and the other rows must be as long as the
  // first; at() throws on an empty list, and stoi throws on a character that is neither '.' nor a
  // hex digit.
  explicit Picture(const std::vector<std::string>& rows)
      : width(static_cast<long long>(rows.at(0).size())),
        height(static_cast<long long>(rows.size())) {
    for (const std::string& row : rows)
      for (char c : row)
        pixels.push_back(
            c == '.' ? 0 : static_cast<std::uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
  }
  // The vector constructor zeroes its elements, so this picture starts wholly in colour 0.
  Picture(long long w, long long h)
      : width(w), height(h), pixels(static_cast<std::size_t>(w * h)) {}

  // The result points into the pixels vector and owns nothing: it must not outlive this Picture or
  // a resize of the vector.
  Bitmap bitmap() { return Bitmap{pixels.data(), width, height}; }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (long long y = 0; y < height; ++y) {
      std::string row;
      for (long long x = 0; x < width; ++x) {
        const int c = pixels[static_cast<std::size_t>(y * width + x)];
        // Zero is tested before the mask, so a stray value such as 16 shows as '0' and cannot pass
        // for an untouched '.'.
        row += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
      }
      out.push_back(row);
    }
    return out;
  }
};

struct LineCase {
  const char* what;
  long long x1, y1, x2, y2;
  std::vector<std::string> expected;
};

TEST(Raster, Lines) {
  // In the first case row = round(2k/7) for column k: k = 1 gives 0.29, row 0; k = 2 gives 0.57,
  // row 1; k = 6 gives 1.71, row 2. The ends at 10^12 do not fit in 32 bits, and stepping to them
  // pixel by pixel would take far too long.
  const LineCase cases[] = {
      {"offsets k*d/D rounded", 0, 0, 7, 2, {"11......", "..1111..", "......11"}},
      {"a half-way offset goes towards the start", 0, 0, 2, 1, {"11.", "..1"}},
      {"the same line drawn from the other end", 2, 1, 0, 0, {"1..", ".11"}},
      {"steep", 0, 0, 1, 3, {"1.", "1.", ".1", ".1"}},
      {"one point", 1, 1, 1, 1, {"...", ".1.", "..."}},
      {"clipped at both ends", -3, -3, 10, 10, {"1...", ".1..", "..1.", "...1"}},
      {"far off both sides", -1000000000000LL, 1, 1000000000000LL, 1, {"....", "1111", "...."}},
      {"wholly off", -5, 0, -1, 3, {"...", "...", "...", "..."}},
  };
  for (const LineCase& c : cases) {
    Picture p(static_cast<long long>(c.expected[0].size()),
              static_cast<long long>(c.expected.size()));
    const bool drawn = line(p.bitmap(), c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(p.rows(), c.expected) << c.what;
    // Colour 1 on a blank picture leaves a trace wherever a pixel is set, so the return value has
    // to be true exactly when the picture changed.
    EXPECT_EQ(drawn, p.rows() != Picture(p.width, p.height).rows()) << c.what;
  }
}

struct CircleCase {
  const char* what;
  long long cx, cy, r;
  // Chooses circle over arc; start and end are then ignored.
  bool whole;
  double start, end;
  std::vector<std::string> expected;
};

TEST(Raster, CirclesAndArcs) {
  const std::vector<std::string> circle2 = {".......", "..111..", ".1...1.", ".1...1.",
                                            ".1...1.", "..111..", "......."};
  // Angles run counter-clockwise from the right: 0 to pi/2 around (3,3) goes from (5,3) up to
  // (3,1). Spans of 0.001 and 2 pi - 0.001 both begin and end on pixel (5,3), so the end pixels
  // cannot tell them apart; the length of the span decides between one point and the full circle.
  // On the huge circle, 3 columns off the centre lower the edge by only 9/2000000 of a pixel,
  // hence a flat row.
  const CircleCase cases[] = {
      {"radius 2", 3, 3, 2, true, 0, 0, circle2},
      {"radius 0 is the centre", 1, 1, 0, true, 0, 0, {"...", ".1.", "..."}},
      {"a negative radius draws nothing", 1, 1, -1, true, 0, 0, {"...", "...", "..."}},
      {"clipped at a corner", 0, 0, 2, true, 0, 0, {"..1.", "..1.", "11..", "...."}},
      {"a huge circle's top row",
       3,
       1000003,
       1000000,
       true,
       0,
       0,
       {".......", ".......", ".......", "1111111", ".......", ".......", "......."}},
      {"a quarter, both ends included",
       3,
       3,
       2,
       false,
       0,
       kPi / 2,
       {".......", "...11..", ".....1.", ".....1.", ".......", ".......", "......."}},
      {"ends on one point, a short span: that point",
       3,
       3,
       2,
       false,
       0,
       0.001,
       {".......", ".......", ".......", ".....1.", ".......", ".......", "......."}},
      {"ends on one point, a whole turn", 3, 3, 2, false, 0, 2 * kPi, circle2},
      {"ends on one point, more than half a turn", 3, 3, 2, false, 0, 2 * kPi - 0.001, circle2},
      {"an arc of radius 0 is the centre", 1, 1, 0, false, 0, 1, {"...", ".1.", "..."}},
  };
  for (const CircleCase& c : cases) {
    Picture p(static_cast<long long>(c.expected[0].size()),
              static_cast<long long>(c.expected.size()));
    if (c.whole)
      circle(p.bitmap(), c.cx, c.cy, c.r, 1);
    else
      arc(p.bitmap(), c.cx, c.cy, c.r, 1, c.start, c.end);
    EXPECT_EQ(p.rows(), c.expected) << c.what;
  }
}

struct FillCase {
  const char* what;
  std::vector<std::string> before;
  long long x, y;
  std::vector<std::string> after;
};

TEST(Raster, FloodFills) {
  const std::vector<std::string> box = {"111111", "1..1..", "1..1..", "1111..", "......"};
  // Only the border colour 1 stops the fill, and it spreads through sides, not corners: in the
  // diagonal case (0,0) touches (1,1) only at a corner, so just one pixel changes.
  const FillCase cases[] = {
      {"inside the box", box, 1, 1, {"111111", "1221..", "1221..", "1111..", "......"}},
      {"around the box", box, 5, 4, {"111111", "1..122", "1..122", "111122", "222222"}},
      {"no way through a diagonal gap",
       {".1...", "1....", "....."},
       0,
       0,
       {"21...", "1....", "....."}},
      {"other colours are filled over", {"3.1", ".41", "111"}, 0, 0, {"221", "221", "111"}},
      {"a seed on the border colour fills nothing", box, 0, 0, box},
      {"a seed off the bitmap fills nothing", box, 6, 0, box},
  };
  for (const FillCase& c : cases) {
    Picture p(c.before);
    FillWork work;
    const bool filled = fill(p.bitmap(), work, c.x, c.y, 2, 1);
    EXPECT_EQ(p.rows(), c.after) << c.what;
    // The test of x comes first so that the seed at x = 6 never indexes the six-character row. The
    // row index is not tested, so each case needs a y inside the picture.
    EXPECT_EQ(filled, c.x >= 0 && c.x < p.width && c.before[c.y][c.x] != '1') << c.what;
  }
}

struct TileCase {
  const char* what;
  std::string tile;
  std::vector<std::string> after;
};

TEST(Raster, TiledFills) {
  // The region is all of a 10 x 3 bitmap but its last column (the border).
  const TileCase cases[] = {
      // Row 0: colour 1 (plane 0) on pixels 0-3; row 1: colour 2 (plane 1) on pixels 4-7.
      {"two rows, repeating from x = 0 and y = 0",
       std::string("\xF0\0\0\0\0\x0F\0\0", 8),
       {"1111....1F", "....2222.F", "1111....1F"}},
      {"all four planes",
       std::string("\x80\x80\x80\x80", 4),
       {"F.......FF", "F.......FF", "F.......FF"}},
      {"a cut-off row has zeros for its missing planes",
       std::string("\0\0\0\0\xFF", 5),
       {".........F", "111111111F", ".........F"}},
  };
  for (const TileCase& c : cases) {
    Picture p({".........F", ".........F", ".........F"});
    FillWork work;
    EXPECT_TRUE(fillTile(p.bitmap(), work, 3, 1, c.tile, 15)) << c.what;
    EXPECT_EQ(p.rows(), c.after) << c.what;
  }
  Picture p({"..", ".."});
  FillWork work;
  EXPECT_FALSE(fillTile(p.bitmap(), work, 0, 0, "", 15)) << "an empty tile";
}

TEST(Raster, Rectangles) {
  struct Case {
    long long x1, y1, x2, y2;
    std::vector<std::string> after;
  };
  // Both corners belong to the rectangle and may come in either order; parts outside the 4 x 3
  // picture are cut away.
  const Case cases[] = {
      {1, 0, 2, 1, {".11.", ".11.", "...."}},
      {2, 1, 1, 0, {".11.", ".11.", "...."}},
      {-9, 2, 99, 9, {"....", "....", "1111"}},
      {4, 0, 9, 2, {"....", "....", "...."}},
  };
  for (const Case& c : cases) {
    Picture p(4, 3);
    const bool drawn = fillRect(p.bitmap(), c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(p.rows(), c.after) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    // Only the case starting at x = 4, one past the last column, misses the picture entirely.
    EXPECT_EQ(drawn, c.x1 != 4);
  }
}

TEST(Raster, ImagesAreCopiedAndPutWithExclusiveOr) {
  Picture p({"1234", "5678", "9ABC"});
  Image image;
  ASSERT_TRUE(getImage(p.bitmap(), 2, 1, 1, 0, image));  // corners in either order
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  // Pixels are stored row by row from the top left corner, whichever corner was passed first.
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{2, 3, 6, 7}));
  EXPECT_FALSE(getImage(p.bitmap(), 0, 0, 4, 1, image)) << "a corner off the bitmap";
  // A refused getImage leaves the earlier image as it was, and the puts below still rely on it.
  EXPECT_EQ(image.width, 2);

  ASSERT_TRUE(putImage(p.bitmap(), 2, 1, image));
  // At (2,1) the stored 2, 3, 6, 7 meet 7, 8, B, C: 7^2 = 5, 8^3 = B, B^6 = D, C^7 = B.
  EXPECT_EQ(p.rows(), (std::vector<std::string>{"1234", "565B", "9ADB"}));
  ASSERT_TRUE(putImage(p.bitmap(), 2, 1, image));
  EXPECT_EQ(p.rows(), (std::vector<std::string>{"1234", "5678", "9ABC"})) << "put twice: as before";

  const std::vector<std::string> before = p.rows();
  // Unlike lines and rectangles, an image is not clipped: at x = 3 its second column would be
  // column 4, so the whole put is refused.
  EXPECT_FALSE(putImage(p.bitmap(), 3, 0, image)) << "over the right edge";
  EXPECT_FALSE(putImage(p.bitmap(), 0, -1, image)) << "over the top edge";
  Image cut = image;
  // Three pixels are left for a size of 2 x 2.
  cut.pixels.pop_back();
  EXPECT_FALSE(putImage(p.bitmap(), 0, 0, cut)) << "fewer pixels than its size";
  // One comparison covers all three refusals: none may have written part of the image before
  // returning false.
  EXPECT_EQ(p.rows(), before);
}

}  // namespace
}  // namespace tonalvia::raster
