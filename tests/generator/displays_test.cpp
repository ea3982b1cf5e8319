// The generator's display operations on a console in this process: counters, clamping, the
// gauge and the knob, and the acceleration rule of the timer handler.
#include "sections/generator/displays.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/big_text.h"
#include "core/program_state.h"
#include "generator/generator_checks.h"
#include "sections/generator/generator.h"
#include "support/fake_host.h"

namespace tonalvia::test {
namespace {

// A console with the program's font, the bare slider scale on a blank screen, scale 20, and the
// knob captured the way the generator captures it on entry.
struct Bench {
  Bench() : pc(host), program(pc) {
    buildGlyphTable(program);
    pc.setGraphicsMode();
    pc.fillBox(10, 11, 25, 49, 6);
    pc.getImage(10, 10, 15, 50, g.knobImage);
    pc.clearScreen();
    for (Number x = 70; x <= 575; x += 6) {
      pc.resetPixel(x, 405);
      pc.draw("c8 r5 u40 c14 l5 d40");
    }
    g.shownFrequencyDigits.fill(std::string(digitMarker));
    g.shownStepDigits.fill(std::string(digitMarker));
    pc.draw("s20 c8");
  }
  Shot picture() const { return shotOf(pc.screen()); }

  FakeHost host;
  Console pc;
  Program program;
  Generator g;
};

TEST(CounterDigits, LeadingZerosWhereTheValueHasNoPlace) {
  struct Case {
    Number value;
    int places;
    const char* digits;
  };
  const std::vector<Case> cases = {
      {100, 5, "00100"},  {37, 5, "00037"},    {1009, 5, "01009"}, {32767, 5, "32767"},
      {9999, 5, "09999"}, {10000, 5, "10000"}, {10, 3, "010"},     {0, 3, "000"},
      {9, 3, "009"},      {99, 3, "099"},      {500, 3, "500"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(counterDigits(c.value, c.places), c.digits) << c.value;
  }
}

TEST(ShowFrequency, ClampsStoresAndShows) {
  struct Case {
    Number in, stored;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {100, 100, "00100"},     {30, 37, "00037"},       {37, 37, "00037"},
      {33267, 32767, "32767"}, {32767, 32767, "32767"}, {1009, 1009, "01009"},
      {20000, 20000, "20000"},
  };
  for (const Case& c : cases) {
    Bench b;
    b.g.toneFrequency = c.in;
    showFrequency(b.program, b.g);
    EXPECT_EQ(b.g.toneFrequency, c.stored) << c.in;
    EXPECT_EQ(readFrequencyCounter(b.picture()), c.shown) << c.in;
  }
}

TEST(ShowFrequency, RedrawsOnlyTheCellsWhoseDigitChanged) {
  Bench b;
  b.g.toneFrequency = 999;
  showFrequency(b.program, b.g);
  ASSERT_EQ(readFrequencyCounter(b.picture()), "00999");
  // A mark in a corner of each cell, where no glyph draws: a redrawn cell loses it.
  const int cornerX[5] = {131, 211, 291, 371, 451};
  for (int x : cornerX) b.pc.fillBox(x, 80, x, 80, 3);
  b.g.toneFrequency = 1009;
  showFrequency(b.program, b.g);
  const Shot after = b.picture();
  const bool kept[5] = {true, false, false, false, true};  // 0 0 9 9 9 -> 0 1 0 0 9
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(after.at(cornerX[i], 80) == 3, kept[i]) << "position " << i + 1;
    b.pc.fillBox(cornerX[i], 80, cornerX[i], 80, 7);  // for reading the digits
  }
  EXPECT_EQ(readFrequencyCounter(b.picture()), "01009");
  EXPECT_EQ(b.g.shownFrequencyDigits, (std::array<std::string, 5>{"0", "1", "0", "0", "9"}));
}

TEST(ShowStepWidth, ClampsAfterTurningTheNeedleFromTheUnclampedValue) {
  struct Case {
    Number in, stored;
    const char* shown;
    int knob, tipX, tipY;
  };
  const std::vector<Case> cases = {
      {10, 10, "010", 80, 287, 290},    {0, 0, "000", 70, 285, 294},
      {252, 252, "252", 322, 357, 250}, {500, 500, "500", 570, 427, 292},
      {505, 500, "500", 570, 429, 294},  // turned by -63, one degree further than 500
      {-5, 0, "000", 70, 285, 294},      // turned by 64
      {9, 9, "009", 79, 287, 292},       // 60.75 degrees to 61
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Bench b;
    b.g.stepWidth = c.in;
    showStepWidth(b.program, b.g);
    EXPECT_EQ(b.g.stepWidth, c.stored);
    const Shot p = b.picture();
    EXPECT_EQ(readStepCounter(p), c.shown);
    EXPECT_EQ(knobLeft(p), c.knob);
    EXPECT_TRUE(needleTo(p, c.tipX, c.tipY));
  }
}

TEST(ShowStepWidth, CountsEveryCallAndLeavesScale20Unturned) {
  Bench b;
  b.program.stepIncrement = 7;
  b.g.stepWidth = 0;  // the needle turned by 63 degrees
  showStepWidth(b.program, b.g);
  EXPECT_EQ(b.program.stepIncrement, 8);
  // Unchanged step width (the knob taken off first, as the generator does): counted again.
  b.pc.putImage(70, 365, b.g.knobImage);
  showStepWidth(b.program, b.g);
  EXPECT_EQ(b.program.stepIncrement, 9);
  EXPECT_EQ(knobLeft(b.picture()), 70);

  // Scale 20 (5 pixels per unit) and no turn angle are left in effect.
  b.pc.resetPixel(100, 200);
  b.pc.draw("br4 bu4");
  EXPECT_EQ(b.pc.penX(), 120);
  EXPECT_EQ(b.pc.penY(), 180);
}

TEST(ShowStepWidth, HubIsTheUpperHalfOfTheCircleAndAFewDegreesMore) {
  Bench b;
  b.g.stepWidth = 0;  // the needle points up-left, clear of these pixels
  showStepWidth(b.program, b.g);
  const Shot p = b.picture();
  EXPECT_EQ(p.at(365, 330), 7);  // angle 0
  EXPECT_EQ(p.at(357, 322), 7);  // the top
  EXPECT_EQ(p.at(349, 330), 7);
  EXPECT_EQ(p.at(349, 331), 7);   // the end point, angle 9.5 - 2 pi
  EXPECT_EQ(p.at(365, 331), 14);  // just below angle 0: the arc does not begin there
  EXPECT_EQ(p.at(357, 338), 0);   // the bottom of the circle: below the face, never drawn
}

TEST(DrawDigitGlyph, NonDigitsDrawNothingAndLeaveThePen) {
  for (std::string_view text : {"", "x", "12", "*", " "}) {
    Bench b;
    b.pc.resetPixel(200, 300);
    const Shot before = b.picture();
    drawDigitGlyph(b.program, text);
    EXPECT_TRUE(samePicture(before, b.picture())) << '"' << text << '"';
    EXPECT_EQ(b.pc.penX(), 200);
    EXPECT_EQ(b.pc.penY(), 300);
  }
  Bench b;
  b.pc.resetPixel(200, 300);
  const Shot before = b.picture();
  drawDigitGlyph(b.program, "7");
  EXPECT_FALSE(samePicture(before, b.picture()));
  EXPECT_EQ(b.pc.penX(), 200 + 11 * 5);  // the advance of 7 at scale 20
}

TEST(GeneratorTick, OneAfterAQuietIntervalTenAfterABusyOne) {
  struct Case {
    Number increment, last, newIncrement;
  };
  const std::vector<Case> cases = {
      {0, 0, 1}, {1, 0, 10}, {10, 10, 1}, {1, 1, 1}, {3, 1, 10}, {11, 10, 10},
  };
  for (const Case& c : cases) {
    FakeHost host;
    Console pc(host);
    Program p(pc);
    p.stepIncrement = c.increment;
    p.lastIncrement = c.last;
    generatorTick(p);
    EXPECT_EQ(p.stepIncrement, c.newIncrement) << c.increment << " " << c.last;
    EXPECT_EQ(p.lastIncrement, c.newIncrement);
  }
}

}  // namespace
}  // namespace tonalvia::test
