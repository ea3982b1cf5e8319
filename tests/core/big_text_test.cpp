// The large vector font: advances, heights and the capital conversion, measured on the screen.
#include "core/big_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/cp437.h"
#include "support/machine.h"

namespace tonalvia::test {
namespace {

// A machine in the graphics mode with the glyph table built, as start-up leaves them.
struct FontMachine : Machine {
  FontMachine() {
    buildGlyphTable(program);
    pc.setGraphicsMode();
  }
};

class BigText : public testing::Test {
 protected:
  // Draws at this scale; returns how far the pen moved.
  std::pair<int, int> drawAt(std::string_view scale, std::string_view text, int x, int y) {
    m.pc.draw(scale);
    drawBigText(m.program, text, x, y);
    return {static_cast<int>(m.pc.penX()) - x, static_cast<int>(m.pc.penY()) - y};
  }
  // Rows holding any drawn pixel, as offsets from the baseline (top, bottom).
  std::pair<int, int> rowsDrawn(int baseline) const {
    int top = 1000, bottom = -1000;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (m.pc.screen().at(x, y) != 0) {
          top = std::min(top, y - baseline);
          bottom = std::max(bottom, y - baseline);
        }
    return {top, bottom};
  }
  FontMachine m;
};

TEST_F(BigText, TableHoldsFortyNineCharactersStoredAsGiven) {
  const auto& t = m.program.glyphTable;
  EXPECT_EQ(t.size(), 49u);
  // Stray blanks belong to the data.
  EXPECT_EQ(t.at('B')[0].front(), ' ');
  EXPECT_NE(t.at('M')[0].find("m-4,+8  c8"), std::string::npos);
  EXPECT_NE(t.at('F')[0].find("br 12"), std::string::npos);
  EXPECT_EQ(t.at('O'), t.at('0'));
  EXPECT_EQ(t.at(0x8E).size(), 2u);
  EXPECT_EQ(t.at(0x8E)[0], t.at('A')[0]);
  EXPECT_EQ(t.at(0x99)[0], t.at('0')[0]);
  EXPECT_EQ(t.at(0x9A)[0], t.at('U')[0]);
  EXPECT_EQ(t.at(0xE1), (std::vector<std::string>{t.at('S')[0], t.at('S')[0]}));
}

// Each glyph's advance and the rows it occupies, at scale 4 (one pixel per unit).
TEST_F(BigText, EveryGlyphHasItsAdvanceAndHeight) {
  struct Row {
    unsigned char c;
    int advance, top, bottom;
  };
  std::vector<Row> rows;
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/()";
  const int advances[] = {12, 13, 11, 12, 12, 12, 13, 12, 5,  11, 12, 11, 16,
                          12, 12, 12, 14, 12, 12, 11, 12, 14, 16, 14, 14, 12,
                          12, 9,  12, 12, 12, 12, 12, 11, 12, 12, 12, 6,  6};
  for (int i = 0; letters[i]; ++i)
    rows.push_back({static_cast<unsigned char>(letters[i]), advances[i], -15, 0});
  rows.push_back({0x8E, 12, -17, 0});
  rows.push_back({0x99, 12, -17, 0});
  rows.push_back({0x9A, 12, -17, 0});
  rows.push_back({0xE1, 24, -15, 0});
  rows.push_back({'.', 5, -3, 0});
  rows.push_back({'\'', 4, -15, -9});
  rows.push_back({'-', 10, -9, -6});
  rows.push_back({'+', 13, -13, -2});
  rows.push_back({'=', 10, -11, -3});
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("glyph ") + static_cast<char>(r.c) + " (" + std::to_string(r.c) + ")");
    m.pc.clearScreen();
    const auto [dx, dy] = drawAt("s4", std::string(1, static_cast<char>(r.c)), 100, 100);
    EXPECT_EQ(dx, r.advance);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(rowsDrawn(100), std::make_pair(r.top, r.bottom));
  }
  m.pc.clearScreen();
  EXPECT_EQ(drawAt("s4", " ", 100, 100), std::make_pair(5, 0));
  EXPECT_EQ(m.nonZero(0, 0, 639, 479), 0) << "the blank draws nothing";
}

TEST_F(BigText, TitleAtScale12) {
  EXPECT_EQ(drawAt("s12", "Tonalvia", 190, 114), std::make_pair(457 - 190, 0));
  EXPECT_EQ(rowsDrawn(114).first, 69 - 114);
}

TEST_F(BigText, SmallLettersAreDrawnAsCapitals) {
  EXPECT_EQ(drawAt("s8", "ein Werbegeschenk von", 85, 100).first, 561 - 85);
  FontMachine caps;
  caps.pc.draw("s8");
  drawBigText(caps.program, "EIN WERBEGESCHENK VON", 85, 100);
  EXPECT_EQ(m.pc.screen().pixels, caps.pc.screen().pixels);
}

TEST_F(BigText, UmlautDotsOfHoerbarerBereich) {
  EXPECT_EQ(drawAt("s8", "hörbarer Bereich"_cp, 170, 395).first, 179 * 2);
  // The Ö starts after the H (12 units, 24 pixels); its dots are two 5 x 3 outlines 4 and 12
  // pixels right of that, 32 to 34 pixels above the baseline, and nothing else is that high.
  const int ox = 170 + 24, base = 395;
  EXPECT_EQ(m.nonZero(ox, base - 34, ox + 23, base - 32), 24);
  for (const int left : {ox + 4, ox + 12}) {
    EXPECT_EQ(m.pc.screen().at(left + 2, base - 32), 8) << "lower edge";
    EXPECT_EQ(m.pc.screen().at(left + 4, base - 33), 8) << "right edge";
    EXPECT_EQ(m.pc.screen().at(left + 2, base - 34), 15) << "upper edge";
    EXPECT_EQ(m.pc.screen().at(left, base - 33), 15) << "left edge";
    EXPECT_EQ(m.nonZero(left, base - 34, left + 4, base - 32), 12);
  }
  EXPECT_EQ(m.nonZero(0, 0, 639, base - 35), 0);
}

// An umlaut is its letter with two dots above it: the letter's own rows are exactly the letter's,
// the dots stand 16 and 17 units above the baseline within the letter's width, and the pen ends
// where the letter alone leaves it.
TEST_F(BigText, UmlautIsItsLetterWithTwoDotsAbove) {
  for (const auto& [umlaut, letter] : {std::pair{"Ä", "A"}, {"Ö", "O"}, {"Ü", "U"}}) {
    SCOPED_TRACE(umlaut);
    FontMachine alone;
    drawBigText(alone.program, letter, 100, 100);
    m.pc.clearScreen();
    drawBigText(m.program, cp437FromUtf8(umlaut), 100, 100);
    EXPECT_EQ(m.pc.penX(), alone.pc.penX());
    EXPECT_EQ(m.pc.penY(), alone.pc.penY());
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool dotRow = y == 100 - 16 || y == 100 - 17;
        if (!dotRow) {
          ASSERT_EQ(m.pc.screen().at(x, y), alone.pc.screen().at(x, y)) << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(alone.nonZero(0, 100 - 17, 639, 100 - 16), 0);
    EXPECT_GT(m.nonZero(100, 100 - 17, 111, 100 - 16), 0) << "no dots";
    EXPECT_EQ(m.nonZero(0, 100 - 17, 99, 100 - 16) + m.nonZero(112, 100 - 17, 639, 100 - 16), 0);
  }
}

TEST_F(BigText, SharpSIsTwoLettersS) {
  EXPECT_EQ(drawAt("s4", "ß"_cp, 100, 100).first, 24);
  FontMachine twice;
  drawBigText(twice.program, "SS", 100, 100);
  EXPECT_EQ(m.pc.screen().pixels, twice.pc.screen().pixels);
}

TEST_F(BigText, CharactersWithoutGlyphTakeNoSpace) {
  drawAt("s8", "A,B:!?", 100, 100);
  FontMachine plain;
  plain.pc.draw("s8");
  drawBigText(plain.program, "AB", 100, 100);
  EXPECT_EQ(m.pc.screen().pixels, plain.pc.screen().pixels);
  EXPECT_EQ(m.pc.penX(), plain.pc.penX());
}

TEST_F(BigText, QuestionMarksAndEmptyTextOnlyResetTheStartPixel) {
  for (const std::string_view text : {"???", ""}) {
    m.pc.fillBox(0, 0, 639, 479, 5);
    EXPECT_EQ(drawAt("s8", text, 300, 200), std::make_pair(0, 0));
    EXPECT_EQ(m.pc.screen().at(300, 200), 0);
    EXPECT_EQ(m.count(0, 0, 639, 479, 5), 640 * 480 - 1);
  }
}

TEST_F(BigText, LetterOIsDigitZero) {
  drawAt("s16", "O", 10, 100);
  drawAt("s16", "0", 110, 100);
  for (int y = 30; y <= 100; ++y)
    for (int x = 10; x < 60; ++x)
      ASSERT_EQ(m.pc.screen().at(x, y), m.pc.screen().at(x + 100, y)) << x << "," << y;
}

TEST_F(BigText, ScaleIsLeftAsTheCallerSetIt) {
  drawAt("s16", "A", 10, 100);
  m.pc.clearScreen();
  drawBigText(m.program, "A", 10, 100);
  EXPECT_EQ(m.pc.penX(), 10 + 48);
}

// At scale 16 a line of ordinary letters from x = 10 shows 13 of them; the rest is clipped at
// the right edge, not wrapped onto another line.
TEST_F(BigText, LongLineIsClippedNotWrapped) {
  drawAt("s16", "HHHHHHHHHHHHHHHHHH", 10, 230);
  EXPECT_EQ(m.pc.penX(), 10 + 18 * 48);
  EXPECT_EQ(rowsDrawn(230), std::make_pair(-60, 0));
  EXPECT_GT(m.nonZero(634, 170, 639, 230), 0) << "the 14th letter shows in part";
}

}  // namespace
}  // namespace tonalvia::test
