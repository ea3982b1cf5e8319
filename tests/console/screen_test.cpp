/*
 * Drives the console's screen operations and checks the resulting pixels, palette, pen position,
 * text transcript and failure codes. The tests share the fixture's console pc, whose state carries
 * over from call to call, so many of them clear the screen between cases to count pixels afresh.
 * Text is addressed by row and column from 1 in cells 8 pixels wide and 16 high, while drawing
 * uses pixels from 0 or the coordinates of a window. Where a failure is expected, the recorder is
 * armed first and codes is read afterwards.
 */
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>

#include "console/screen_fixture.h"

namespace tonalvia::test {
namespace {

using Point = std::pair<int, int>;

// Scans the whole screen, so comparing the result with an expected set catches stray pixels as
// well as missing ones.
std::set<Point> pixelsOf(const Screen& s, int colour) {
  std::set<Point> out;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (s.at(x, y) == colour) out.insert({x, y});
  return out;
}

// ---- Mode, palette, colours ---------------------------------------------------------------

TEST(DisplayColour, RgbRGBBits) {
  // Bits 0 to 2 add 0xAA to blue, green and red, and bits 3 to 5 add 0x55 in the same order. 20 is
  // binary 010100: bit 2 gives red 0xAA and bit 4 gives green 0x55.
  struct Case {
    int c;
    Rgb rgb;
  } cases[] = {{0, {0, 0, 0}},          {1, {0, 0, 0xAA}},        {7, {0xAA, 0xAA, 0xAA}},
               {20, {0xAA, 0x55, 0}},   {56, {0x55, 0x55, 0x55}}, {62, {0xFF, 0xFF, 0x55}},
               {63, {0xFF, 0xFF, 0xFF}}};
  for (const auto& c : cases) {
    Rgb got = rgbOfDisplayColour(c.c);
    EXPECT_EQ(got.r, c.rgb.r) << c.c;
    EXPECT_EQ(got.g, c.rgb.g) << c.c;
    EXPECT_EQ(got.b, c.rgb.b) << c.c;
  }
}

TEST_F(ScreenTest, FirstModeSetGivesTheDefaultScreen) {
  // The table is not a plain count: index 6 maps to 20, and indices 8 to 15 map to 56 to 63.
  const std::array<std::uint8_t, 16> expected = {0,  1,  2,  3,  4,  5,  20, 7,
                                                 56, 57, 58, 59, 60, 61, 62, 63};
  EXPECT_EQ(pc.screen().palette, expected);
  EXPECT_EQ(pc.screen().border, 0);
  EXPECT_EQ(countNonZero(), 0);
  EXPECT_EQ(pc.penX(), 320);
  EXPECT_EQ(pc.penY(), 240);
  pc.printText("A");  // foreground 15 at (1, 1)
  EXPECT_TRUE(cellInked(1, 1));
  EXPECT_EQ(count(15), countNonZero());
}

TEST_F(ScreenTest, RepeatedModeSetKeepsPixelsPaletteAndTextButResetsPenWindowAndDrawColour) {
  // Each setting is moved off its default first, so that a kept value and a reset one look
  // different after the second mode set.
  pc.setPalette(6, 0);
  pc.setColor(4);
  pc.locate(3, 5);
  pc.fillBox(0, 0, 9, 9, 2);
  pc.draw("c3");
  ASSERT_TRUE(pc.setWindow(0, 0, 1, 1));
  pc.setGraphicsMode();
  EXPECT_EQ(pc.screen().palette[6], 0);
  EXPECT_EQ(at(5, 5), 2);
  EXPECT_EQ(pc.penX(), 320);
  EXPECT_EQ(pc.penY(), 240);
  pc.draw("r2");  // draw colour back to 15
  EXPECT_EQ(at(322, 240), 15);
  // Under the 0 to 1 window still set before the mode call, (100, 50) would land far off the
  // screen, so a pixel found here proves the window is gone.
  pc.setPixel(100, 50);  // pixels again, not the window; foreground 4 kept
  EXPECT_EQ(at(100, 50), 4);
  pc.printText("x");  // cursor kept at (3, 5)
  EXPECT_TRUE(cellInked(3, 5));
}

TEST_F(ScreenTest, ClearScreenResetsPixelsPenAndCursorOnly) {
  pc.setPalette(3, 9);
  pc.setColor(14);
  pc.locate(10, 10);
  pc.fillBox(0, 0, 639, 479, 5);
  pc.clearScreen();
  EXPECT_EQ(countNonZero(), 0);
  EXPECT_EQ(pc.penX(), 320);
  EXPECT_EQ(pc.penY(), 240);
  EXPECT_EQ(pc.screen().palette[3], 9);
  pc.printText("A");
  EXPECT_TRUE(cellInked(1, 1));
  // If the foreground had gone back to 15, the glyph would not be in 14. This shows that the text
  // colour survives the clear.
  EXPECT_EQ(count(14), countNonZero());
}

TEST_F(ScreenTest, SetColorWithBackgroundReprogramsIndexZero) {
  pc.printText("a");
  // The second argument changes palette entry 0 and leaves the border alone, unlike setPalette(0,
  // ...), which sets both.
  pc.setColor(14, 1);
  EXPECT_EQ(pc.screen().palette[0], 1);  // the black background turns dark blue at once
  EXPECT_EQ(pc.screen().border, 0);
  EXPECT_EQ(pc.screen().palette[14], 62);  // others as they were
  pc.printText("b");
  // Text cells keep index 0 behind the glyphs, so they stand on the same blue.
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) EXPECT_TRUE(at(x, y) == 0 || at(x, y) == 14);
  EXPECT_GT(count(14), 0);
  pc.setColor(1, 71);  // 71 mod 64
  EXPECT_EQ(pc.screen().palette[0], 7);
  // With one argument the background entry stays at 7. The glyph drawn next uses index 1.
  pc.setColor(17);  // 17 mod 16
  pc.printText("c");
  EXPECT_GT(count(1), 0);
}

TEST_F(ScreenTest, SetPaletteWrapsIndexAndColourAndIndexZeroSetsTheBorder) {
  // 22 mod 16 is index 6, and 65 mod 64 is colour 1.
  pc.setPalette(22, 65);
  EXPECT_EQ(pc.screen().palette[6], 1);
  pc.setPalette(0, 7);
  EXPECT_EQ(pc.screen().palette[0], 7);
  EXPECT_EQ(pc.screen().border, 7);
}

TEST_F(ScreenTest, VersionMovesWithVisibleChanges) {
  // Moving the cursor or choosing a foreground changes nothing on the screen, so the version must
  // stand still. It is read again before each later step, so that one change cannot hide another
  // that fails to count.
  auto v = pc.screen().version;
  pc.locate(2, 2);
  pc.setColor(3);
  EXPECT_EQ(pc.screen().version, v);
  pc.setPixel(1, 1);
  EXPECT_GT(pc.screen().version, v);
  v = pc.screen().version;
  pc.setPalette(1, 2);
  EXPECT_GT(pc.screen().version, v);
  v = pc.screen().version;
  pc.draw("r10");
  EXPECT_GT(pc.screen().version, v);
}

// ---- Text layer -------------------------------------------------------------------------------

TEST_F(ScreenTest, GlyphCellsAreTheVgaCharacterSet) {
  // 'A' and 0xDB (full block) of the standard 8x16 VGA font.
  const std::uint8_t a[16] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                              0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
  pc.fillBox(0, 0, 639, 479, 9);  // the cell is painted whole: background pixels become 0
  pc.setColor(12);
  // Row 2, column 3 puts the first cell's corner at x = 16, y = 16, and the full block follows at
  // x = 24.
  pc.locate(2, 3);
  pc.printText("A\xDB");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      // Bit 7 is the leftmost pixel. Row 3 is 0x38, binary 00111000, so x = 2, 3 and 4 are inked
      // and the rest are painted 0.
      int expected = (a[y] >> (7 - x)) & 1 ? 12 : 0;
      EXPECT_EQ(at(16 + x, 16 + y), expected) << x << "," << y;
      EXPECT_EQ(at(24 + x, 16 + y), 12);
    }
  // One pixel beyond each side of the two cells, the old fill must survive.
  EXPECT_EQ(at(15, 16), 9);
  EXPECT_EQ(at(32, 16), 9);
  EXPECT_EQ(at(16, 15), 9);
  EXPECT_EQ(at(16, 32), 9);
}

TEST_F(ScreenTest, PrintingAcrossAFrameErasesItInsideThePrintedCells) {
  pc.drawBox(4, 20, 200, 40, 14);
  // Four spaces from column 2 cover x = 8 to 39 and y = 16 to 31. The frame's top edge at y = 20
  // is cut there, but x = 40 and the left edge at x = 4 lie outside.
  pc.locate(2, 2);
  pc.printText("    ");
  for (int x = 8; x < 40; ++x) EXPECT_EQ(at(x, 20), 0) << x;
  EXPECT_EQ(at(40, 20), 14);
  EXPECT_EQ(at(4, 25), 14);
}

TEST_F(ScreenTest, WrapAfterColumnEightyAndScrollBelowRowThirty) {
  pc.locate(1, 80);
  pc.printText("AB");
  EXPECT_TRUE(cellInked(1, 80));
  EXPECT_TRUE(cellInked(2, 1));
  pc.clearScreen();
  pc.printText("T");  // row 1, scrolled away below
  // The line end in the bottom row scrolls, so X moves to row 29 and T leaves at the top.
  pc.locate(30, 1);
  pc.printLine("X");
  EXPECT_TRUE(cellInked(29, 1));  // the whole screen moved up one row
  EXPECT_FALSE(cellInked(30, 1));
  EXPECT_FALSE(cellInked(1, 1));
  pc.printText("Y");  // the cursor stays in row 30
  EXPECT_TRUE(cellInked(30, 1));
  pc.fillBox(0, 0, 639, 479, 5);
  pc.locate(30, 80);
  pc.printText("Z");  // writing the last cell scrolls: the new bottom row is colour 0
  // Row 30 covers y = 464 to 479. Row 29 ends at y = 463, where the old fill must still be seen
  // after moving up.
  for (int x = 0; x < 640; x += 37) EXPECT_EQ(at(x, 470), 0);
  EXPECT_TRUE(cellInked(29, 80));
  EXPECT_EQ(at(3, 463), 5);
}

TEST_F(ScreenTest, LocateRangeAndFailure) {
  armRecorder();
  // Positions are rounded with halves going to the even number before the range check: 30.5
  // becomes 30 and passes, 1.5 becomes 2, but 0.5 becomes 0 and fails. NaN and huge values must
  // fail too.
  struct Case {
    float row, col;
    bool ok;
  } cases[] = {{1, 1, true},     {30, 80, true},
               {31, 1, false},   {0, 1, false},
               {1, 0, false},    {1, 81, false},
               {30.5f, 1, true}, {0.5f, 1, false},
               {1.5f, 1, true},  {std::nanf(""), 1, false},
               {1e30f, 1, false}};
  for (const auto& c : cases) {
    codes.clear();
    EXPECT_EQ(pc.locate(c.row, c.col), c.ok) << c.row << "," << c.col;
    // A failed call reports exactly once, and a successful one not at all.
    EXPECT_EQ(codes.size(), c.ok ? 0u : 1u);
    if (!c.ok) {
      EXPECT_EQ(codes[0], 5);
    }
  }
}

TEST_F(ScreenTest, ZoneTabsFromAClearedScreen) {
  // 18, 16 and 17 zone tabs then a line end: each row holds four zones, then a line end.
  struct Case {
    int tabs;
  } cases[] = {{18}, {16}, {17}};
  for (const auto& c : cases) {
    pc.clearScreen();
    // Zones start at columns 1, 15, 29, 43 and 57, so four tabs move along a row and the fifth
    // ends it. 18 tabs end three rows and move three zones into row 4; the line end after them
    // leads to row 5, as it does for 16 and 17.
    for (int i = 0; i < c.tabs; ++i) pc.printZoneTab();
    pc.printLine("");
    pc.printText("X");
    EXPECT_TRUE(cellInked(5, 1)) << c.tabs;
    EXPECT_EQ(countNonZero(), count(15));
  }
  pc.clearScreen();
  pc.printText("ab");
  pc.printZoneTab();
  pc.printText("c");
  EXPECT_TRUE(cellInked(1, 15));
  pc.locate(1, 57);
  pc.printZoneTab();  // 56 + 14 + 14 >= 80: a line end
  pc.printText("d");
  EXPECT_TRUE(cellInked(2, 1));
  // The tab after ab is recorded as 12 spaces, up to column 15. Clearing the screen has dropped
  // the earlier cases from the transcript.
  EXPECT_EQ(transcript(), "ab            c\nd\n");
}

TEST_F(ScreenTest, PrintNumberAndPrintUsingTexts) {
  // A positive number keeps a blank where the sign would be, each number is followed by a space,
  // and .01 has no leading zero.
  pc.printNumber(700);
  pc.printNumber(0.01f);
  pc.printNumber(-2);
  pc.printLine();
  // The value goes right-aligned into the first run of # and its sign takes up a place. Halves go
  // to the even number, so 12.5 gives 12 and 13.5 gives 14. A value too wide for the field is
  // printed in full after a %, later runs stay as text, and a format without # is printed
  // unchanged.
  struct Case {
    const char* format;
    float v;
  } cases[] = {
      {"##### Hertz", 12345.6f},
      {"##### Hertz", 123456},
      {"##### Hertz", 12.5f},
      {"##### Hertz", 13.5f},
      {"####", -5},
      {"####", -12345},
      {"x # y", 0.49f},
      {"a ## b ### c", 7},
      {"none", 3},
      {"#", 1e20f},
  };
  for (const auto& c : cases) {
    pc.printUsing(c.format, c.v);
    pc.printLine();
  }
  EXPECT_EQ(transcript(),
            " 700  .01 -2 \n"
            "12346 Hertz\n"
            "%123456 Hertz\n"
            "   12 Hertz\n"
            "   14 Hertz\n"
            "  -5\n"
            "%-12345\n"
            "x 0 y\n"
            "a  7 b ### c\n"
            "none\n"
            "%100000002004087734272\n");
}

// ---- Drawing ----------------------------------------------------------------------------------

TEST_F(ScreenTest, LinePixelsStepAlongTheMajorAxisWithTiesTowardsTheStart) {
  // From (0, 0) to (4, 1) the exact y at x = 2 is 0.5, and the tie goes to the start's y, 0. Drawn
  // the other way the start is y = 1, so the same x gets 1. The line to (6, 2) has no ties and
  // gives the same pixels both ways.
  struct Case {
    int x1, y1, x2, y2;
    std::set<Point> pixels;
  } cases[] = {
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
      {10, 10, 10, 10, {{10, 10}}},
      {5, 5, 8, 8, {{5, 5}, {6, 6}, {7, 7}, {8, 8}}},
      {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
      {6, 2, 0, 0, {{6, 2}, {5, 2}, {4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {3, 7, 0, 7, {{0, 7}, {1, 7}, {2, 7}, {3, 7}}},
  };
  for (const auto& c : cases) {
    pc.clearScreen();
    pc.drawLine(c.x1, c.y1, c.x2, c.y2, 13);
    EXPECT_EQ(pixelsOf(pc.screen(), 13), c.pixels)
        << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    EXPECT_EQ(pc.penX(), c.x2);
    EXPECT_EQ(pc.penY(), c.y2);
  }
}

TEST_F(ScreenTest, BoxesAndPixelsAndTheirPen) {
  pc.drawBox(30, 20, 10, 40, 3);
  // The box spans 21 columns and 21 rows. The corners belong to the two horizontal edges, which
  // leaves 19 pixels for each vertical one.
  EXPECT_EQ(count(3), 2 * 21 + 2 * 19);
  EXPECT_EQ(at(10, 20), 3);
  EXPECT_EQ(at(30, 40), 3);
  EXPECT_EQ(at(20, 30), 0);
  // The pen takes the second corner as it was passed, not the sorted lower right one.
  EXPECT_EQ(pc.penX(), 10);
  EXPECT_EQ(pc.penY(), 40);
  // What remains on the screen is x = 630 to 639 and y = 470 to 479. The pen still goes to the
  // unclipped corner.
  pc.fillBox(630, 470, 700, 500, 18);  // clipped; colour 18 mod 16
  EXPECT_EQ(count(2), 10 * 10);
  EXPECT_EQ(pc.penX(), 700);
  pc.setColor(9);
  pc.setPixel(1.5f, 2.5f);  // halves to even: (2, 2)
  EXPECT_EQ(at(2, 2), 9);
  pc.resetPixel(10, 20);
  EXPECT_EQ(at(10, 20), 0);
  EXPECT_EQ(pc.penX(), 10);
  pc.setPixel(-5, 700);  // off screen: nothing, but the pen moves
  EXPECT_EQ(pc.penX(), -5);
  EXPECT_EQ(pc.penY(), 700);
}

TEST_F(ScreenTest, CursorFrameCaptureAndExclusiveOrImage) {
  // From (320, 240) the blank moves lead to (310, 234). A white square of side 21 is drawn there,
  // then a red one of side 20 from (311, 235), which covers the white one's right and bottom
  // edges.
  pc.draw("c15 bu6 bl10 r20 d20 l20 u20 br1 bd1 c12 r19 d19 l19 u19 ");
  EXPECT_EQ(pc.penX(), 311);
  EXPECT_EQ(pc.penY(), 235);
  Image cursor;
  // The capture takes a margin of one pixel around the frame: 309 to 331 is 23 columns.
  ASSERT_TRUE(pc.getImage(309, 233, 331, 255, cursor));
  EXPECT_EQ(pc.penX(), 309);
  EXPECT_EQ(pc.penY(), 233);
  ASSERT_EQ(cursor.width, 23);
  ASSERT_EQ(cursor.height, 23);
  int frame = 0, white = 0, red = 0;
  for (auto p : cursor.pixels) {
    frame += p != 0;
    white += p == 15;
    red += p == 12;
  }
  // The white outline has 80 pixels, of which the red one covers 39, leaving 41. With the 76 red
  // ones that makes 117.
  EXPECT_EQ(frame, 117);
  EXPECT_EQ(white, 41);
  EXPECT_EQ(red, 76);

  pc.clearScreen();
  pc.fillBox(100, 100, 200, 200, 6);
  // This has to be a copy: a reference would follow the screen and compare it with itself.
  const Screen before = pc.screen();
  ASSERT_TRUE(pc.putImage(150, 150, cursor));
  int changed = 0;
  for (std::size_t i = 0; i < before.pixels.size(); ++i)
    changed += before.pixels[i] != pc.screen().pixels[i];
  // Zero pixels of the image leave the screen as it is under exclusive or, so just the 117 frame
  // pixels change, and a second put restores them.
  EXPECT_EQ(changed, 117);
  EXPECT_EQ(at(151, 151), 15 ^ 6);
  EXPECT_EQ(at(152, 152), 12 ^ 6);
  ASSERT_TRUE(pc.putImage(150, 150, cursor));
  EXPECT_EQ(pc.screen().pixels, before.pixels);
  EXPECT_EQ(pc.penX(), 150);
}

TEST_F(ScreenTest, ImagesOffTheScreenFail) {
  armRecorder();
  Image img;
  ASSERT_TRUE(pc.getImage(0, 0, 22, 22, img));
  pc.fillBox(0, 0, 22, 22, 4);
  ASSERT_TRUE(pc.getImage(0, 0, 22, 22, img));
  const Screen before = pc.screen();
  // An image that does not fit is refused whole instead of being clipped, yet the pen still moves
  // to the requested place.
  EXPECT_FALSE(pc.putImage(620, 100, img));  // 620 + 23 > 640
  EXPECT_EQ(codes, std::vector<int>{5});
  EXPECT_EQ(pc.screen().pixels, before.pixels);
  EXPECT_EQ(pc.penX(), 620);
  EXPECT_EQ(pc.penY(), 100);
  EXPECT_TRUE(pc.putImage(617, 457, img));  // exactly on the screen
  EXPECT_FALSE(pc.putImage(-1, 0, img));
  EXPECT_FALSE(pc.putImage(0, 458, img));
  EXPECT_FALSE(pc.getImage(630, 10, 640, 20, img));
  EXPECT_EQ(pc.penX(), 630);
  EXPECT_FALSE(pc.getImage(-1, 0, 5, 5, img));
  // One code for each refused call: three puts and two captures.
  EXPECT_EQ(codes.size(), 5u);
  // 20 to 10 is 11 columns and 10 to 5 is 6 rows, both ends included. The pen goes to the first
  // corner given, not the upper left one.
  ASSERT_TRUE(pc.getImage(20, 10, 10, 5, img));  // corners in any order
  EXPECT_EQ(img.width, 11);
  EXPECT_EQ(img.height, 6);
  EXPECT_EQ(pc.penX(), 20);
}

TEST_F(ScreenTest, PaintFillsTheRegionThatIsNotBorderAndStops) {
  pc.drawBox(100, 100, 200, 150, 9);
  // The line cuts the box in two from edge to edge. A fill that stopped at its own colour would
  // never reach the right half.
  pc.drawLine(150, 101, 150, 149, 2);  // the fill colour inside: still part of the region
  pc.fillBox(300, 300, 310, 310, 5);   // outside: untouched
  pc.paint(120, 120, 2, 9);
  // Inside the border lie x = 101 to 199 and y = 101 to 149.
  EXPECT_EQ(count(2), 99 * 49);
  EXPECT_EQ(count(9), 2 * 101 + 2 * 49);
  EXPECT_EQ(at(300, 300), 5);
  EXPECT_EQ(pc.penX(), 120);
  // On a border pixel nothing happens; off screen nothing happens.
  pc.paint(100, 100, 4, 9);
  pc.paint(-3, 900, 4, 9);
  EXPECT_EQ(count(4), 0);
  // Without a closed border the whole screen fills, borders of other colours included.
  pc.paint(0, 0, 7, 11);
  EXPECT_EQ(count(7), kScreenWidth * kScreenHeight);
}

TEST_F(ScreenTest, PaintTileTakesTheRegionBeforeFillingAndAnchorsThePattern) {
  // The diagram's band tile: one pattern row, stripes 10, 14, 10, 14 ... It contains the border
  // colour 10 itself.
  const std::string band("\x00\xFF\x55\xFF", 4);
  pc.drawBox(101, 50, 300, 80, 10);
  pc.drawLine(150, 51, 150, 79, 14);
  // The stripes contain the border colour, so a fill that tested pixels while painting would take
  // its own output for the border.
  pc.paintTile(200, 60, band, 10);
  for (int y = 51; y < 80; ++y)
    for (int x = 102; x < 300; ++x) ASSERT_EQ(at(x, y), x % 2 == 0 ? 10 : 14) << x << "," << y;
  EXPECT_EQ(at(100, 60), 0);
  EXPECT_EQ(at(301, 60), 0);
  EXPECT_EQ(at(200, 49), 0);
  EXPECT_EQ(at(200, 81), 0);
  // Two pattern rows, anchored at y mod 2 and x mod 8.
  const std::string checker("\x81\x00\x00\x00\x00\x00\x00\x42", 8);
  pc.clearScreen();
  pc.drawBox(10, 10, 40, 40, 3);
  pc.paintTile(20, 20, checker, 3);
  EXPECT_EQ(at(16, 12), 1);  // x mod 8 = 0, y even: bit 7 of plane 1
  EXPECT_EQ(at(23, 12), 1);  // x mod 8 = 7
  EXPECT_EQ(at(17, 13), 8);  // odd row: 0x42 in plane 8
  EXPECT_EQ(at(22, 13), 8);
  EXPECT_EQ(at(18, 12), 0);
  EXPECT_EQ(pc.penX(), 20);
  armRecorder();
  pc.paintTile(20, 20, "", 3);
  EXPECT_EQ(codes, std::vector<int>{5});
}

TEST_F(ScreenTest, CircleAndArcPixels) {
  pc.drawCircle(100, 100, 8, 4);
  // Steps a = 0 to 5 give b = 8, 8, 8, 7, 7, 6. The first step has 4 distinct mirror images and
  // the other five have 8 each: 4 + 40 = 44.
  EXPECT_EQ(count(4), 44);
  for (Point p : {Point{108, 100}, Point{92, 100}, Point{100, 92}, Point{100, 108}, Point{107, 104},
                  Point{93, 96}})
    EXPECT_EQ(at(p.first, p.second), 4) << p.first << "," << p.second;
  EXPECT_EQ(pc.penX(), 100);
  // The generator's hub: from angle 0 over the top to 9.5 rad (not reduced): 3.217 rad.
  pc.clearScreen();
  // Angles run anticlockwise from the right. At 3.217 rad the end is 7.98 left of the centre and
  // 0.6 below it, which rounds to (-8, +1).
  pc.drawArc(357, 330, 8, 7, 0, 9.5);
  EXPECT_EQ(at(365, 330), 7);  // start
  EXPECT_EQ(at(349, 331), 7);  // end, (-8, +1)
  EXPECT_EQ(at(357, 322), 7);  // top
  EXPECT_EQ(at(365, 331), 0);  // just before the start
  EXPECT_EQ(at(349, 332), 0);  // just past the end
  for (int y = 332; y < 340; ++y)
    for (int x = 340; x < 380; ++x) EXPECT_EQ(at(x, y), 0);
  EXPECT_EQ(pc.penX(), 357);
  EXPECT_EQ(pc.penY(), 330);
  // A quarter from 90 to 180 degrees: the upper left only.
  pc.clearScreen();
  pc.drawArc(50, 50, 10, 2, std::numbers::pi / 2, std::numbers::pi);
  for (auto [x, y] : pixelsOf(pc.screen(), 2)) {
    EXPECT_LE(x, 50);
    EXPECT_LE(y, 50);
  }
  EXPECT_EQ(at(50, 40), 2);
  EXPECT_EQ(at(40, 50), 2);
  // Ends that round to the same point: a dot, or the whole way round.
  struct EndCase {
    // On radius 8, 0.001 rad moves 0.008 pixel, so both ends share a pixel. The sign of the sweep
    // then decides between a dot and a full circle.
    double start, end;
    int pixels;
  } ends[] = {{0, 2 * std::numbers::pi, 44}, {0, 0.001, 1}, {0, -0.001, 44}, {1, 1, 1}};
  for (const auto& e : ends) {
    pc.clearScreen();
    pc.drawArc(100, 100, 8, 3, e.start, e.end);
    EXPECT_EQ(count(3), e.pixels) << e.start << " " << e.end;
  }
  // Radius 0 is the centre.
  pc.clearScreen();
  pc.drawCircle(5, 5, 0, 1);
  EXPECT_EQ(pixelsOf(pc.screen(), 1), (std::set<Point>{{5, 5}}));
}

// The circle visits only the steps that can reach the screen; it must draw exactly what the plain
// walk over every step draws, wherever the centre lies.
TEST_F(ScreenTest, ClippedCircleDrawsWhatThePlainWalkDraws) {
  // The fixed seed gives the same circles on every run. Centres reach 300 pixels beyond each edge;
  // the first 60 radii stay below 40, and later ones go up to 899.
  std::mt19937 rng(1981);
  for (int i = 0; i < 120; ++i) {
    const int cx = static_cast<int>(rng() % 1240) - 300, cy = static_cast<int>(rng() % 1080) - 300;
    const int r = static_cast<int>(rng() % (i < 60 ? 40 : 900));
    std::set<Point> expected;
    for (long long a = 0;; ++a) {
      // Working with four times the square keeps the half-pixel rounding in integers. For r = 8
      // and a = 3, q is 220, root is 14 and b is 7. The two loops correct a floating-point root
      // that is off by one.
      const long long q = 4 * (static_cast<long long>(r) * r - a * a);
      if (q < 0) break;
      auto root = static_cast<long long>(std::sqrt(static_cast<double>(q)));
      while (root * root > q) --root;
      while ((root + 1) * (root + 1) <= q) ++root;
      const long long b = (root + 1) / 2;
      // Past the diagonal the eight mirror images would repeat earlier points. For radius 0 the
      // walk ends on the second step instead, where q is -4.
      if (a > b) break;
      for (auto [dx, dy] :
           {std::pair{a, b}, {-a, b}, {a, -b}, {-a, -b}, {b, a}, {-b, a}, {b, -a}, {-b, -a}}) {
        const long long x = cx + dx, y = cy + dy;
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
          expected.insert({static_cast<int>(x), static_cast<int>(y)});
      }
    }
    pc.clearScreen();
    pc.drawCircle(cx, cy, r, 1);
    ASSERT_EQ(pixelsOf(pc.screen(), 1), expected) << cx << "," << cy << " r " << r;
  }
}

TEST_F(ScreenTest, WindowMapsWorldCoordinates) {
  // World y grows upwards, so y = 1 is pixel row 479. For x = 2120, 2119 / 9999 * 639 is 135.4,
  // which gives column 135.
  ASSERT_TRUE(pc.setWindow(1, 1, 10000, 13000));
  struct Case {
    float x, y;
    int px, py;
  } cases[] = {{1, 1, 0, 479},         {10000, 13000, 639, 0}, {1, 13000, 0, 0},
               {2120, 9750, 135, 120}, {8850, 3500, 566, 350}, {2120, 10200, 135, 103},
               {8850, 4000, 566, 332}, {2110, 9700, 135, 122}};
  for (const auto& c : cases) {
    pc.setPixel(c.x, c.y);
    EXPECT_EQ(pc.penX(), c.px) << c.x << "," << c.y;
    EXPECT_EQ(pc.penY(), c.py) << c.x << "," << c.y;
    EXPECT_EQ(at(c.px, c.py), 15);
  }
  pc.drawLine(8850, 4000, 8850, 3500, 10);
  EXPECT_EQ(at(566, 340), 10);
  EXPECT_EQ(pc.penY(), 350);
  // Bounds in either order; equal bounds fail.
  ASSERT_TRUE(pc.setWindow(10, 10, 0, 0));
  pc.setPixel(0, 0);
  EXPECT_EQ(pc.penX(), 0);
  EXPECT_EQ(pc.penY(), 479);
  armRecorder();
  // Equal bounds in x and then in y: either alone makes the window fail.
  EXPECT_FALSE(pc.setWindow(1, 5, 1, 6));
  EXPECT_FALSE(pc.setWindow(1, 5, 2, 5));
  EXPECT_EQ(codes, (std::vector<int>{5, 5}));
  pc.resetWindow();
  pc.setPixel(7, 8);
  EXPECT_EQ(pc.penX(), 7);
  EXPECT_EQ(pc.penY(), 8);
}

TEST_F(ScreenTest, FarOffScreenAndNonFiniteCoordinatesAreSafe) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float far[] = {-30000, 30000, -1e9f, 1e9f, 3e38f, -3e38f, inf, -inf, nan, 0, 639, 479};
  // The loop compares no pixels. It demands that each call returns, and since no handler is armed,
  // a reported failure would end the program and fail the test.
  for (float a : far)
    for (float b : far) {
      pc.drawLine(a, b, b, a, 1);
      pc.drawLine(a, 0, b, 479, 1);
      pc.drawBox(a, b, -a, 3, 2);
      pc.fillBox(a, 5, 7, b, 3);
      pc.drawCircle(a, b, 100, 4);
      pc.drawCircle(320, 240, a, 5);
      pc.drawArc(a, 240, b, 6, a, b);
      pc.setPixel(a, b);
      pc.paint(a, b, 7, 8);
    }
  // The diagonal through the screen is drawn where it crosses it.
  pc.clearScreen();
  pc.drawLine(-30000, -30000, 30000, 30000, 9);
  // The line has one pixel for each of the 480 screen rows, though it starts and ends far outside.
  EXPECT_EQ(count(9), 480);
  EXPECT_EQ(at(0, 0), 9);
  EXPECT_EQ(at(479, 479), 9);
  pc.clearScreen();
  // The top of the circle is at y = 1000240 - 1000005 = 235. At the screen's sides the curve has
  // dropped by about 0.05 pixel, so it crosses nearly as a straight line.
  pc.drawCircle(320, 240 + 1000000, 1000000 + 5, 9);  // a huge circle crossing the screen
  EXPECT_EQ(at(320, 235), 9);
  EXPECT_GT(count(9), 600);
  EXPECT_EQ(pc.penY(), 32767);  // the pen registers saturate
}

}  // namespace
}  // namespace tonalvia::test
