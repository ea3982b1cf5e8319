// The information pages, end to end: the replay tool walks from the main menu through the
// notice and the age diagram and back, and the checks read the pictures it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

// Scheme "Monochrom" (text colour 1) and "Farbe" (text colour 6), both with empty donor lines.
std::string monochromSettings() {
  return readFile(fixture("info", "monochrom.dat"));
}
std::string farbeSettings() {
  return readFile(fixture("info", "farbe.dat"));
}

// From the first main menu through both pages and back. The start screen stands four seconds;
// each page is shot once when drawn and once more after extended keys that must not turn it.
std::string walkThroughScript(std::string_view turnKey) {
  std::ostringstream s;
  s << "wait 4.5\n"
       "shot menu-before.png\n"
       "key 2\n"
       "wait 0.5\n"
       "shot page1.png\n"
       "key UP F1 LEFT\n"
       "wait 0.5\n"
       "shot page1-after-extended.png\n"
       "key "
    << turnKey
    << "\n"
       "wait 0.5\n"
       "shot page2.png\n"
       "key DOWN F10 RIGHT\n"
       "wait 0.5\n"
       "shot page2-after-extended.png\n"
       "key "
    << turnKey
    << "\n"
       "wait 0.5\n"
       "shot menu-after.png\n";
  return s.str();
}

struct Walk {
  ReplayRun run;
  Shot menuBefore, page1, page1AfterExtended, page2, page2AfterExtended, menuAfter;
};

Walk walkThrough(std::string_view turnKey, const std::string& settings) {
  Walk w;
  w.run = runReplay(walkThroughScript(turnKey), settings);
  EXPECT_EQ(w.run.exitStatus, 0) << w.run.out << w.run.err;
  w.menuBefore = readShot(w.run.file("menu-before.png"));
  w.page1 = readShot(w.run.file("page1.png"));
  w.page1AfterExtended = readShot(w.run.file("page1-after-extended.png"));
  w.page2 = readShot(w.run.file("page2.png"));
  w.page2AfterExtended = readShot(w.run.file("page2-after-extended.png"));
  w.menuAfter = readShot(w.run.file("menu-after.png"));
  return w;
}

// The colours found in a rectangle, leaving out the pixels `skip` names.
std::set<int> coloursIn(const Shot& shot, int x0, int y0, int x1, int y1,
                        const std::function<bool(int, int)>& skip = {}) {
  std::set<int> found;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (!skip || !skip(x, y)) found.insert(shot.at(x, y));
  return found;
}

// Text cells: row r covers y = 16(r-1) ... 16r-1, column c covers x = 8(c-1) ... 8c-1.
int rowTop(int row) {
  return 16 * (row - 1);
}
int rowBottom(int row) {
  return 16 * row - 1;
}
int columnLeft(int column) {
  return 8 * (column - 1);
}
int columnRight(int column) {
  return 8 * column - 1;
}

// The diagram's grid: horizontal lines at y = 102 + 32k from x = 108 to 566, vertical lines at
// x = 135 + 48k from y = 102 to 430.
bool onGridRow(int y) {
  return y >= 102 && y <= 422 && (y - 102) % 32 == 0;
}
bool onGridColumn(int x) {
  return x >= 135 && x <= 567 && (x - 135) % 48 == 0;
}
// "hörbarer Bereich" at scale 8 from (170, 395): 179 units of two pixels, the umlaut dots 34
// pixels above the baseline.
bool inLabel(int x, int y) {
  return x >= 170 && x <= 170 + 2 * 179 && y >= 395 - 34 && y <= 395;
}

// ---- Turning the pages ------------------------------------------------------------------------

class TurnKey : public ::testing::TestWithParam<const char*> {};

TEST_P(TurnKey, ExtendedKeysLeaveThePageAndACharacterKeyTurnsIt) {
  Walk w = walkThrough(GetParam(), monochromSettings());
  EXPECT_FALSE(samePicture(w.page1, w.menuBefore)) << "key 2 did not open the notice";
  EXPECT_TRUE(samePicture(w.page1AfterExtended, w.page1))
      << "an extended key changed the notice: " << differences(w.page1AfterExtended, w.page1);
  EXPECT_FALSE(samePicture(w.page2, w.page1)) << "the key did not turn to the diagram";
  EXPECT_TRUE(samePicture(w.page2AfterExtended, w.page2))
      << "an extended key changed the diagram: " << differences(w.page2AfterExtended, w.page2);
  // The pages read the extended keys and dropped them: had they stayed in the buffer, the main
  // menu would have moved its cursor. It comes back exactly as it was left.
  EXPECT_TRUE(samePicture(w.menuAfter, w.menuBefore))
      << "the main menu differs after the pages: " << differences(w.menuAfter, w.menuBefore);
}

INSTANTIATE_TEST_SUITE_P(InfoPages, TurnKey, ::testing::Values("a", "ENTER", "ESC", "SPACE", "7"),
                         [](const auto& p) { return std::string(p.param); });

// ---- Colours of the texts -------------------------------------------------------------------

struct SchemeCase {
  const char* name;
  std::string (*settings)();
  int textColour;
};

class TextColour : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(TextColour, NoticeFiguresStayYellowAndTheRestFollowsTheScheme) {
  const SchemeCase& c = GetParam();
  Walk w = walkThrough("a", c.settings());
  const std::set<int> figures{0, 14};
  const std::set<int> text{0, c.textColour};

  // Page 1: nothing but text lies within columns 7 ... 76 of rows 8 ... 28.
  EXPECT_EQ(coloursIn(w.page1, columnLeft(7), rowTop(8), columnRight(76), rowBottom(11)), figures);
  EXPECT_EQ(coloursIn(w.page1, columnLeft(7), rowTop(12), columnRight(76), rowBottom(28)), text);

  // Page 2: the captions (rows 3 to 5), the frequency labels (columns 6 to 13 of rows 7 to 27,
  // ending just left of the grid's ticks) and the age labels (row 28). Left out: the frame's
  // sides at x = 20 and 620, which cross blank cells of the captions.
  auto frame = [](int x, int) { return x == 20 || x == 620; };
  EXPECT_EQ(coloursIn(w.page2, 0, rowTop(3), 639, rowBottom(5), frame), text);
  EXPECT_EQ(coloursIn(w.page2, columnLeft(6), rowTop(7), columnRight(13), rowBottom(27)), text);
  EXPECT_EQ(coloursIn(w.page2, 0, rowTop(28), 639, rowBottom(28), frame), text);
}

INSTANTIATE_TEST_SUITE_P(InfoPages, TextColour,
                         ::testing::Values(SchemeCase{"Monochrom", monochromSettings, 1},
                                           SchemeCase{"Farbe", farbeSettings, 6}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- The age diagram ------------------------------------------------------------------------

class AgeDiagram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { walk_ = new Walk(walkThrough("a", monochromSettings())); }
  static void TearDownTestSuite() {
    delete walk_;
    walk_ = nullptr;
  }
  static const Shot& page2() { return walk_->page2; }
  static const ReplayRun& run() { return walk_->run; }

  // The colours of one column of the diagram area (y = 103 ... 420) from top to bottom as runs,
  // leaving out the grid rows and the label.
  static std::vector<std::pair<int, int>> runsOfColumn(int x) {
    std::vector<std::pair<int, int>> runs;  // colour, length
    for (int y = 103; y <= 420; ++y) {
      if (onGridRow(y) || inLabel(x, y)) continue;
      int colour = page2().at(x, y);
      if (!runs.empty() && runs.back().first == colour)
        ++runs.back().second;
      else
        runs.push_back({colour, 1});
    }
    return runs;
  }
  static std::string describe(const std::vector<std::pair<int, int>>& runs) {
    std::ostringstream s;
    for (auto [colour, length] : runs) s << colour << "x" << length << " ";
    return s.str();
  }

 private:
  static Walk* walk_;
};
Walk* AgeDiagram::walk_ = nullptr;

// Each column, top to bottom: yellow above the upper curve (none at the far left, where that
// curve starts on the area's top row), the curve in 10, the band, the lower curve and the solid
// area in 10 down to the outline. The band's stripes put 10 in the even columns and 14 in the
// odd ones, so an odd column shows the band as a run of 14 between two runs of 10: had the
// solid fill leaked into the band, that run would be 10; had the band not been filled, the
// solid area below it would not be either.
TEST_F(AgeDiagram, ColumnsShowYellowCurveBandCurveAndSolidArea) {
  const std::vector<int> band{10, 14, 10}, yellowAndBand{14, 10, 14, 10};
  // Where the upper curve runs flat along a grid row, the grid covers its only pixel in a few
  // columns and the yellow and the band meet there; such a column is accepted when odd columns
  // close by on both sides show the whole pattern.
  const std::vector<int> curveUnderGrid{14, 10};
  std::vector<int> yellowAbove(640, -1);
  std::vector<int> hidden;
  for (int x = 137; x <= 565; x += 2) {
    if (onGridColumn(x)) continue;
    auto runs = runsOfColumn(x);
    std::vector<int> colours;
    for (auto r : runs) colours.push_back(r.first);
    if (colours == band) {
      yellowAbove[x] = 0;
    } else if (colours == yellowAndBand) {
      yellowAbove[x] = runs.front().second;
    } else if (colours == curveUnderGrid) {
      hidden.push_back(x);
    } else {
      ADD_FAILURE() << "odd column x = " << x << ": " << describe(runs);
    }
  }
  EXPECT_LT(hidden.size(), 24u);
  for (int x : hidden) {
    for (int direction : {-1, 1}) {
      bool seen = false;
      for (int n = x + 2 * direction; n >= 137 && n <= 565 && std::abs(n - x) <= 16;
           n += 2 * direction)
        seen = seen || yellowAbove[n] >= 0;
      EXPECT_TRUE(seen) << "no upper curve seen near odd column x = " << x;
    }
  }
  // An even column is all 10 below its yellow, and its yellow ends where its odd neighbours'
  // does (the curves climb at most a few pixels from one column to the next): the striped fill
  // did not spill over the upper curve into the yellow area.
  for (int x = 136; x <= 564; x += 2) {
    if (onGridColumn(x)) continue;
    auto runs = runsOfColumn(x);
    int yellow = !runs.empty() && runs.front().first == 14 ? runs.front().second : 0;
    if (yellow > 0) runs.erase(runs.begin());
    ASSERT_EQ(runs.size(), 1u) << "even column x = " << x << ": " << describe(runsOfColumn(x));
    EXPECT_EQ(runs.front().first, 10) << "even column x = " << x;
    std::vector<int> neighbours;
    for (int n : {x - 1, x + 1})
      if (n >= 137 && yellowAbove[n] >= 0) neighbours.push_back(yellowAbove[n]);
    if (neighbours.empty()) continue;  // both neighbours hidden or grid columns
    int low = *std::min_element(neighbours.begin(), neighbours.end());
    int high = *std::max_element(neighbours.begin(), neighbours.end());
    EXPECT_GE(yellow, low - 3) << "even column x = " << x << ": " << describe(runsOfColumn(x));
    EXPECT_LE(yellow, high + 3) << "even column x = " << x << ": " << describe(runsOfColumn(x));
  }
}

// The band is closed by its end lines and reaches them: the columns next to each end line show
// the stripes, and the end lines themselves are light green where the grid does not cover them.
TEST_F(AgeDiagram, BandReachesBothEndLines) {
  // World x = 8850 is pixel 566; world y 4000 ... 3500 is pixels 332 ... 350.
  for (int y = 332; y <= 350; ++y) EXPECT_EQ(page2().at(566, y), 10) << "y = " << y;
  // Between the curves, next to the right end line (the curves end at y = 332 and 350).
  EXPECT_EQ(page2().at(565, 341), 14);
  EXPECT_EQ(page2().at(564, 341), 10);
  // Next to the left end line, which the grid's first vertical line covers (x = 135); the
  // curves start at y = 103 and 120.
  EXPECT_EQ(page2().at(137, 110), 14);
  EXPECT_EQ(page2().at(136, 110), 10);
  // The solid area starts at the outline's left edge and reaches the outline's bottom.
  EXPECT_EQ(page2().at(137, 300), 10);
  EXPECT_EQ(page2().at(135, 300), 8);
  for (int x = 136; x <= 566; ++x)
    if (!onGridColumn(x)) {
      EXPECT_EQ(page2().at(x, 421), 10) << "outline x = " << x;
    }
}

// The grid is drawn after both fills: every line is dark grey along its whole length, through
// the yellow area, the band and the solid area. Only the label, drawn last, may cross it.
TEST_F(AgeDiagram, GridLinesRunUnbroken) {
  for (int y = 102; y < 430; y += 32)
    for (int x = 108; x <= 566; ++x) {
      int c = page2().at(x, y);
      EXPECT_TRUE(c == 8 || (inLabel(x, y) && c == 15))
          << "horizontal line y = " << y << " at x = " << x << ": " << c;
    }
  for (int x = 135; x < 580; x += 48)
    for (int y = 102; y <= 430; ++y) {
      int c = page2().at(x, y);
      EXPECT_TRUE(c == 8 || (inLabel(x, y) && c == 15))
          << "vertical line x = " << x << " at y = " << y << ": " << c;
    }
  // The ticks end where they should: left of x = 108 and below y = 430 lies the background.
  EXPECT_EQ(page2().at(107, 134), 0);
  EXPECT_EQ(page2().at(183, 431), 0);
}

// The label is drawn embossed in the solid area, in capitals with the dotted Ö.
TEST_F(AgeDiagram, LabelLiesInTheSolidArea) {
  std::set<int> colours = coloursIn(page2(), 170, 395 - 34, 170 + 2 * 179, 395);
  EXPECT_TRUE(colours.count(15) && colours.count(8) && colours.count(10));
  // Ö is the second letter: H advances 12 units, so it starts at x = 170 + 24; its dots are
  // 2 x 1 unit boxes 2 and 6 units right of its start, 32 to 34 pixels above the baseline.
  // The row between their lower and upper edges crosses each box's left edge (15) and right
  // edge (8) and shows the solid area inside and between them.
  const int y = 395 - 33;
  EXPECT_EQ(page2().at(194 + 4, y), 15);
  EXPECT_EQ(page2().at(194 + 6, y), 10);
  EXPECT_EQ(page2().at(194 + 8, y), 8);
  EXPECT_EQ(page2().at(194 + 10, y), 10);
  EXPECT_EQ(page2().at(194 + 12, y), 15);
  EXPECT_EQ(page2().at(194 + 16, y), 8);
}

// ---- The pages as a whole, against pictures reviewed by eye ---------------------------------

TEST_F(AgeDiagram, MatchesTheReviewedPicture) {
  EXPECT_TRUE(matchesPicture(run().file("page2.png"), fixture("info", "age_diagram.png")));
}

TEST(InfoPages, NoticeMatchesTheReviewedPicture) {
  Walk w = walkThrough("a", monochromSettings());
  EXPECT_TRUE(matchesPicture(w.run.file("page1.png"), fixture("info", "notice.png")));
}

}  // namespace
}  // namespace tonalvia::test
