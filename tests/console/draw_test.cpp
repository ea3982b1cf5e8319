/*
 * Runs strings of drawing commands on a test screen and checks the pen position, the pixels and
 * the failure codes. Scale, turn angle and drawing colour outlast a draw call, so a test that
 * changes them sets them again before relying on them, mostly with "s4" and "ta0". Clearing the
 * screen puts the pen at (320, 240), where several tests start counting.
 */
#include <random>
#include <set>
#include <string>

#include "console/screen_fixture.h"

namespace tonalvia::test {
namespace {

// Adds pen helpers to the screen fixture: one places the pen without a draw command, the other
// compares both coordinates.
class DrawTest : public ScreenTest {
 protected:
  void penTo(int x, int y) { pc.resetPixel(x, y); }
  void expectPen(int x, int y) {
    EXPECT_EQ(pc.penX(), x);
    EXPECT_EQ(pc.penY(), y);
  }
};

TEST_F(DrawTest, KeyCapEdgesReturnToTheStart) {
  penTo(100, 100);
  ASSERT_TRUE(pc.draw("c8 r30 u30 c15 l30 d30"));
  expectPen(100, 100);
  EXPECT_EQ(at(115, 100), 8);  // bottom edge
  EXPECT_EQ(at(130, 85), 8);   // right edge
  EXPECT_EQ(at(115, 70), 15);  // top edge
  EXPECT_EQ(at(100, 85), 15);  // left edge
  EXPECT_EQ(at(130, 70), 15);  // the top-right corner is drawn over by the colour-15 edge
  EXPECT_EQ(at(100, 100), 15);
  // A square outline with sides of 30 has 4 * 30 = 120 pixels, since neighbouring edges share
  // their corners.
  EXPECT_EQ(count(8) + count(15), 120);
}

// A move's length is its number times scale / 4, cut toward zero: "s8 br3" gives 6, "s3 l3" gives
// -2.25 and so -2. "s3 r1" moves by 0 yet still sets a pixel. A sign on the first number alone
// makes "m" relative, as "m+4,8" shows.
TEST_F(DrawTest, MovesScalesAndBlankMoves) {
  struct Case {
    const char* pre;  // run first (scale, colour)
    const char* cmd;
    int dx, dy;  // pen movement
    bool draws;
  } cases[] = {
      {"s4", "bu1 bl1", -1, -1, false}, {"s4", "br 4", 4, 0, false},
      {"s4", "br4", 4, 0, false},       {"s8", "br3", 6, 0, false},
      {"s12", "br3", 9, 0, false},      {"s12", "br1", 3, 0, false},
      {"s16", "bd1", 0, 4, false},      {"s20", "bl1", -5, 0, false},
      {"s4", "r", 1, 0, true},          {"s4", "e5", 5, -5, true},
      {"s4", "f5", 5, 5, true},         {"s4", "g5", -5, 5, true},
      {"s4", "h5", -5, -5, true},       {"s5", "r1", 1, 0, true},
      {"s5", "l1", -1, 0, true},        {"s3", "r1", 0, 0, true},
      {"s3", "l3", -2, 0, true},        {"S4", "R2U2", 2, -2, true},
      {"s4", "m+4,+8", 4, 8, true},     {"s4", "m-4,-8", -4, -8, true},
      {"s4", "m+4,8", 4, 8, true},      {"s8", "m+4,-8", 8, -16, true},
      {"s4", "bm+0,0", 0, 0, false},    {"s4", "r2;u2,,l2", 0, -2, true},
      {"s4", "b r5", 5, 0, false},      {"s4", "d\t3\n", 0, 3, true},
  };
  for (const auto& c : cases) {
    pc.clearScreen();
    ASSERT_TRUE(pc.draw(c.pre));
    ASSERT_TRUE(pc.draw(c.cmd)) << c.cmd;
    expectPen(320 + c.dx, 240 + c.dy);
    EXPECT_EQ(countNonZero() > 0, c.draws) << c.pre << " " << c.cmd;
  }
  pc.draw("s4");
}

// At scale 12 a scaled move would go three times as far; here the target stays (100, 50).
TEST_F(DrawTest, MoveToIsAbsoluteAndUnscaled) {
  pc.draw("s12");
  ASSERT_TRUE(pc.draw("m100,50"));
  expectPen(100, 50);
  EXPECT_EQ(at(320, 240), 15);
  EXPECT_EQ(at(100, 50), 15);
  ASSERT_TRUE(pc.draw("bm 10 , 20"));
  expectPen(10, 20);
  pc.draw("s4");
}

TEST_F(DrawTest, ColourCommandAndTextColourAreSeparate) {
  pc.setColor(2);
  penTo(10, 10);
  // Colours count modulo 16, so c20 draws in 4. The later setColor(6) must leave that colour
  // alone.
  pc.draw("c20 r5");
  EXPECT_EQ(at(15, 10), 4);
  pc.setColor(6);
  pc.draw("r5");
  EXPECT_EQ(at(20, 10), 4);
}

TEST_F(DrawTest, OnlyTheMovesRightAfterBlankAreBlank) {
  penTo(20, 20);
  // The pen goes from (20, 20) blank to (20, 86), blank again to (21, 86), then draws to (619,
  // 86). Each blank move needs its own "b", and r598 sets 599 pixels because both ends count.
  ASSERT_TRUE(pc.draw("c8 bd 66 br1 r598"));
  expectPen(619, 86);
  for (int y = 20; y <= 86; ++y) EXPECT_EQ(at(20, y), 0);
  for (int x = 21; x <= 619; ++x) ASSERT_EQ(at(x, 86), 8) << x;
  EXPECT_EQ(count(8), 599);
  // The notice frame from (20, 20): its rule under the title.
  pc.clearScreen();
  penTo(20, 20);
  ASSERT_TRUE(pc.draw("c15 r600 c8 d440 l600 c15 u440 c8 bd 66 br1 r598 bu1 c15 l598"));
  EXPECT_EQ(at(21, 86), 8);
  EXPECT_EQ(at(619, 85), 15);
  EXPECT_EQ(at(21, 85), 15);
  EXPECT_EQ(at(620, 300), 8);
  EXPECT_EQ(at(20, 300), 15);
  // A blank flag left at the end of one call does not reach the next.
  pc.clearScreen();
  penTo(50, 50);
  pc.draw("b");
  pc.draw("r5");
  EXPECT_EQ(at(55, 50), 15);
}

TEST_F(DrawTest, PaintCommandFillsInsideAnOutline) {
  penTo(100, 100);
  ASSERT_TRUE(pc.draw("c9 r20 d20 l20 u20 bf5 p9,9"));
  expectPen(105, 105);
  // Fill and outline share colour 9, so the whole square of 21 by 21 pixels is counted.
  EXPECT_EQ(count(9), 21 * 21);
  // This fill starts outside the square, so colour 3 spreads over the rest of the screen and stops
  // at the outline.
  ASSERT_TRUE(pc.draw("bm300,300 p 19 , 25"));  // colours mod 16: fill 3, border 9
  EXPECT_EQ(at(0, 0), 3);
  EXPECT_EQ(at(110, 110), 9);
  expectPen(300, 300);
}

TEST_F(DrawTest, TurnAngleRotatesMovesCounterClockwise) {
  // The expected points fit a turn that is rounded before it is scaled. At 63 degrees, 40 * sin 63
  // = 35.64 becomes 36, and scale 8 doubles it to 72, so x is 357 - 72 = 285. Scaling first would
  // give 71.28 and end at 286.
  struct Case {
    int angle;
    int x, y;
  } cases[] = {{63, 285, 294},  {-62, 427, 292}, {0, 357, 250},   {90, 277, 330},
               {-90, 437, 330}, {180, 357, 410}, {360, 357, 250}, {-360, 357, 250}};
  for (const auto& c : cases) {
    pc.clearScreen();
    penTo(357, 330);
    pc.draw("s8");
    ASSERT_TRUE(pc.draw("ta" + std::to_string(c.angle)));
    ASSERT_TRUE(pc.draw("u40"));
    expectPen(c.x, c.y);
    EXPECT_EQ(at(c.x, c.y), 15) << c.angle;
    EXPECT_EQ(at(357, 330), 15);
    // The computed form of the command does the same.
    pc.clearScreen();
    penTo(357, 330);
    ASSERT_TRUE(pc.drawTurnAngle(static_cast<float>(c.angle)));
    ASSERT_TRUE(pc.draw("u40"));
    expectPen(c.x, c.y);
  }
  ASSERT_TRUE(pc.draw("ta0"));
  penTo(10, 10);
  pc.draw("s4 r5");
  expectPen(15, 10);
  // Rotation also applies to relative M, and 30 degrees rounds its exact halves to even.
  pc.draw("ta90");
  penTo(100, 100);
  // At 90 degrees a step of 3 to the right turns into 3 upward, hence y = 97.
  pc.draw("m+3,+0");
  expectPen(100, 97);
  pc.draw("ta30");
  penTo(100, 100);
  pc.draw("r1");  // (cos 30, -sin 30) = (0.866, -0.5): dy rounds to 0
  expectPen(101, 100);
  penTo(100, 100);
  pc.draw("r3");  // (2.598, -1.5) → (3, -2)
  expectPen(103, 98);
  pc.draw("ta0");
  // Halves of a computed angle go to even: 62.5 → 62, 63.5 → 64.
  ASSERT_TRUE(pc.drawTurnAngle(62.5f));
  penTo(357, 330);
  pc.draw("s8 u40");
  // The angle 62 serves as the reference: 62.5 must have ended at the same x.
  ASSERT_TRUE(pc.drawTurnAngle(62));
  const int x62 = pc.penX();
  penTo(357, 330);
  pc.draw("u40");
  EXPECT_EQ(pc.penX(), x62);
  pc.draw("ta0 s4");
}

TEST_F(DrawTest, FailuresStopAtTheBadCommand) {
  armRecorder();
  // The limits tested are scale 1 to 255, angles from -360 to 360 and numbers up to 32767. "u-5"
  // ends at y = 99 because a bare "u" moves by 1 before the minus sign fails.
  struct Case {
    const char* text;
    int x, y;  // pen afterwards (from 100, 100 at scale 4)
  } cases[] = {
      {"r5 x r5", 105, 100},  {"r5 ta 361", 105, 100},   {"ta-361", 100, 100},
      {"s0 r5", 100, 100},    {"s256", 100, 100},        {"r32768", 100, 100},
      {"r5 m10", 105, 100},   {"m10 20", 100, 100},      {"p9", 100, 100},
      {"c", 100, 100},        {"s", 100, 100},           {"t5", 100, 100},
      {"u-5", 100, 99},       {"m+,5", 100, 100},        {"r2 . r2", 102, 100},
      {"m40000,1", 100, 100}, {"bm+1,-32768", 100, 100}, {"n r5", 100, 100},
  };
  for (const auto& c : cases) {
    pc.clearScreen();
    penTo(100, 100);
    codes.clear();
    EXPECT_FALSE(pc.draw(c.text)) << c.text;
    EXPECT_EQ(codes, std::vector<int>{5}) << c.text;
    expectPen(c.x, c.y);
    // A harmless command must succeed right after a failure, so nothing of the broken string may
    // linger.
    EXPECT_EQ(pc.draw("r0"), true);
  }
  // What ran before the failure stays in effect.
  pc.draw("ta0");
  codes.clear();
  EXPECT_FALSE(pc.draw("s8 c3 ta 10 q"));
  penTo(0, 0);
  // Scale 8 and colour 3 were set before the bad "q", so r1 moves 2 pixels and draws in 3. The
  // angle of 10 also stayed, hence the ta0.
  pc.draw("ta0 r1");
  expectPen(2, 0);
  EXPECT_EQ(at(1, 0), 3);
  EXPECT_FALSE(pc.drawTurnAngle(361));
  // The range is checked after rounding: -360.6 becomes -361 and fails, while 360.4 becomes 360
  // and passes.
  EXPECT_FALSE(pc.drawTurnAngle(-360.6f));
  EXPECT_TRUE(pc.drawTurnAngle(360.4f));
  EXPECT_EQ(codes, (std::vector<int>{5, 5, 5}));
  // The largest numbers are accepted.
  EXPECT_TRUE(pc.draw("s4 br32767 bm-32767,+32767 s255 ta-360 ta360"));
  pc.draw("s4 ta0");
}

TEST_F(DrawTest, PenFarOffScreenSaturatesAndDrawsNothingOutside) {
  penTo(320, 240);
  pc.draw("s255");
  // At scale 255 one such move is over two million pixels long, so the pen must stop at the 16-bit
  // limit instead of wrapping round.
  for (int i = 0; i < 10; ++i) pc.draw("r32767 d32767");
  EXPECT_EQ(pc.penX(), 32767);
  EXPECT_EQ(pc.penY(), 32767);
  for (int i = 0; i < 20; ++i) pc.draw("l32767 u32767");
  EXPECT_EQ(pc.penX(), -32768);
  EXPECT_EQ(pc.penY(), -32768);
  pc.draw("s4 bm30000,-30000 e32767 h32767 m-30000,30000 ta45 u32767");
  pc.draw("ta0");
  // Back from far away: a line into the screen is clipped where it enters.
  pc.clearScreen();
  pc.draw("bm-30000,100 c2 m639,100");
  // The line begins 30000 pixels left of the screen, and only columns 0 to 639 of row 100 may be
  // set.
  EXPECT_EQ(count(2), 640);
}

// Random strings of commands (valid, invalid and boundary numbers) must never fault; under the
// sanitizer build this is the interpreter's fuzz test.
TEST_F(DrawTest, RandomCommandStringsRunSafely) {
  // The fixed seed yields the same strings on every run, so a failure can be repeated.
  std::mt19937 rng(8086);
  const char* tokens[] = {"u",   "d",   "l",   "r",   "e",     "f",     "g",     "h", "b",
                          "c",   "s",   "ta",  "p",   "m",     "M",     "+",     "-", ",",
                          ";",   " ",   "\t",  "x",   "n",     "a",     "0",     "1", "7",
                          "255", "256", "360", "361", "32767", "32768", "99999", "9", "15"};
  armRecorder();
  int failures = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    int n = 1 + static_cast<int>(rng() % 24);
    for (int k = 0; k < n; ++k) text += tokens[rng() % std::size(tokens)];
    if (rng() % 8 == 0)
      penTo(static_cast<int>(rng() % 1400) - 380, static_cast<int>(rng() % 1000) - 260);
    failures += !pc.draw(text);
    // Only the scale is put back each round; angle and colour carry over into the next string.
    pc.draw("s4");
  }
  // The two bounds prove that the mix held both refused and accepted strings.
  EXPECT_GT(failures, 100);
  EXPECT_LT(failures, 4000);
  // Angle and colour are whatever the last strings left, so both are set before the final check
  // that drawing still works.
  EXPECT_TRUE(pc.draw("ta0 c15 bm0,0 r1"));
  EXPECT_EQ(at(1, 0), 15);
}

}  // namespace
}  // namespace tonalvia::test
