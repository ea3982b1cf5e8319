// The result screens and the result menu on a console of their own: keys are handed to the menu
// one per poll, and the run stops when they are used up.
#include "sections/hearing_test/result_screens.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/key_names.h"
#include "core/sections.h"
#include "support/fake_host.h"
#include "support/test_support.h"

namespace tonalvia {
namespace {

Key ch(char c) {
  return Key{static_cast<std::uint8_t>(c), 0};
}

// Each time the program finds no key, the next scripted key arrives; with none left the run
// ends as the replay tool ends it.
class ScriptedKeysHost : public test::FakeHost {
 public:
  void noKeyWaiting() override {
    FakeHost::noKeyWaiting();
    if (next_ == keys.size()) throw ProgramEnd{0, true};
    keyboard().press(keys[next_++]);
  }
  void soundCalled(const SoundCall& c) override {
    FakeHost::soundCalled(c);
    if (c.kind == SoundCall::Kind::Beep) markerAtBeep = screen().at(0, 0);
  }

  std::vector<Key> keys;
  int markerAtBeep = -1;

 private:
  std::size_t next_ = 0;
};

struct ResultFixture {
  test::TempCurrentFolder folder;
  ScriptedKeysHost host;
  Console pc{host};
  Program p{pc};

  // Start-up from a settings file of the scheme "Farbe" with the recommended values: the menu
  // cursor as start-up captures it, the colours as the result screens find them.
  ResultFixture() {
    test::writeFile("Tonalvia.dat", test::settingsFile("Test"));
    startUp(p);
    pc.clearScreen();
  }

  // The choice the menu made, or nothing when the keys ran out first.
  std::optional<ResultChoice> choose(Number x, Number y, std::vector<Key> keys) {
    p.cursorX = x;
    p.cursorY = y;
    host.keys = std::move(keys);
    try {
      return resultMenu(p);
    } catch (const ProgramEnd&) {
      return std::nullopt;
    }
  }
};

struct MenuCase {
  const char* what;
  Number x, y;
  std::vector<Key> keys;
  std::optional<ResultChoice> choice;
};

void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.what;
}

class ResultMenuKeys : public testing::TestWithParam<MenuCase> {};

TEST_P(ResultMenuKeys, Choice) {
  const MenuCase& c = GetParam();
  ResultFixture f;
  EXPECT_EQ(f.choose(c.x, c.y, c.keys), c.choice);
}

constexpr auto kNewTest = ResultChoice::NewTest;
constexpr auto kMainMenu = ResultChoice::MainMenu;
const std::optional<ResultChoice> kNone;

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultMenuKeys,
    testing::Values(
        MenuCase{"enter_on_upper_button", 311, 331, {keys::kEnter}, kNewTest},
        MenuCase{"enter_on_lower_button", 311, 363, {keys::kEnter}, kMainMenu},
        // Only the row counts.
        MenuCase{"enter_at_left_edge_row_331", 7, 331, {keys::kEnter}, kNewTest},
        MenuCase{"enter_at_right_edge_row_363", 615, 363, {keys::kEnter}, kMainMenu},
        MenuCase{"enter_between_buttons", 311, 347, {keys::kEnter}, kNone},
        MenuCase{"enter_at_main_menu_row", 311, 219, {keys::kEnter}, kNone},
        MenuCase{"enter_at_start_position", 311, 235, {keys::kEnter}, kNone},
        MenuCase{"one_anywhere", 311, 219, {ch('1')}, kNewTest},
        MenuCase{"nine_anywhere", 7, 11, {ch('9')}, kMainMenu},
        MenuCase{"other_keys_do_nothing",
                 311,
                 331,
                 {keys::kEscape, ch('2'), ch('0'), ch('a'), ch(' '), keys::kRight},
                 kNone},
        MenuCase{"down_onto_upper_button", 311, 315, {keys::kDown, keys::kEnter}, kNewTest},
        MenuCase{"down_onto_lower_button", 311, 347, {keys::kDown, keys::kEnter}, kMainMenu},
        MenuCase{"up_onto_lower_button", 311, 379, {keys::kUp, keys::kEnter}, kMainMenu},
        MenuCase{"seven_steps_down_from_main_menu_row",
                 311,
                 219,
                 {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown,
                  keys::kDown, keys::kEnter},
                 kNewTest},
        // The cursor stops at the bottom edge and stays on row 443.
        MenuCase{"down_past_the_edge", 311, 443, {keys::kDown, keys::kEnter}, kNone}),
    [](const testing::TestParamInfo<MenuCase>& c) { return std::string(c.param.what); });

TEST(ResultMenu, KeyPendingBeforeTheMenuIsDiscarded) {
  // The ENTER that ended the fifth pass must not choose "new test" unseen.
  ResultFixture f;
  f.host.keyboard().press(keys::kEnter);
  f.host.keyboard().press(ch('9'));
  EXPECT_EQ(f.choose(311, 331, {}), kNone);
  EXPECT_EQ(f.choose(311, 331, {keys::kEnter}), kNewTest);
}

TEST(ResultMenu, CursorShownWhereItWasLeft) {
  ResultFixture f;
  f.choose(311, 219, {});
  // The cursor's outer square (colour 15) and inner square (colour 12), put with exclusive-or
  // onto the empty cells of row 14.
  EXPECT_EQ(f.pc.screen().at(312, 220), 15);
  EXPECT_EQ(f.pc.screen().at(313, 221), 12);
  EXPECT_EQ(f.pc.screen().at(332, 220), 15);
  EXPECT_EQ(f.pc.screen().at(332, 240), 12);
  EXPECT_EQ(f.pc.screen().at(311, 219), 0);
  EXPECT_EQ(f.p.cursorX, 311);
  EXPECT_EQ(f.p.cursorY, 219);
}

// The pixels of one text row (16 pixel rows of 640).
std::vector<std::uint8_t> textRow(const Console& pc, int row) {
  std::vector<std::uint8_t> px;
  for (int y = 16 * (row - 1); y < 16 * row; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) px.push_back(pc.screen().at(x, y));
  }
  return px;
}

// The row as it looks with only `text` printed at (row, column) in colour fg.
std::vector<std::uint8_t> expectedRow(Number fg, int row, int column, std::string_view text) {
  test::FakeHost host;
  Console pc(host);
  pc.setGraphicsMode();
  pc.setColor(fg, 7);
  pc.locate(row, column);
  pc.printLine(text);
  return textRow(pc, row);
}

struct MeanCase {
  Number mean;
  const char* shown;
};

class ResultScreenMean : public testing::TestWithParam<MeanCase> {};

TEST_P(ResultScreenMean, RoundedToWholeHertzInFivePositions) {
  ResultFixture f;
  resultScreen(f.p, GetParam().mean);
  EXPECT_EQ(textRow(f.pc, 15), expectedRow(14, 15, 34, GetParam().shown));
  EXPECT_EQ(textRow(f.pc, 13),
            expectedRow(6, 13, 17, "Sie nehmen Töne wahr bis zu einer Frequenz von "_cp));
  EXPECT_EQ(textRow(f.pc, 5), expectedRow(14, 5, 13, "                      ERGEBNIS:"_cp));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultScreenMean,
                         testing::Values(MeanCase{11799.8f, "11800 Hertz"},
                                         MeanCase{3001, " 3001 Hertz"},
                                         MeanCase{4400, " 4400 Hertz"},
                                         MeanCase{19999.9f, "20000 Hertz"},
                                         // Halves go to even.
                                         MeanCase{10200.5f, "10200 Hertz"}));

TEST(SpreadTooLargeScreen, DeviationInFourPositionsAfterTheBeep) {
  ResultFixture f;
  f.pc.setColor(5);
  f.pc.setPixel(0, 0);
  spreadTooLargeScreen(f.p, 800);
  // The beep sounds while the previous screen still shows.
  EXPECT_EQ(f.host.markerAtBeep, 5);
  EXPECT_EQ(f.pc.screen().at(0, 0), 0);
  EXPECT_EQ(textRow(f.pc, 17),
            expectedRow(6, 17, 13, "       Ursache: Grundgesamtheitsabweichung  800"_cp));
  EXPECT_EQ(textRow(f.pc, 4), expectedRow(12, 4, 13, "                       FEHLER:"_cp));
  EXPECT_EQ(textRow(f.pc, 14),
            expectedRow(12, 14, 13, "               bitte  erneut  versuchen !"_cp));
}

TEST(MissedToneScreen, BeepsBeforeClearing) {
  ResultFixture f;
  f.pc.setColor(5);
  f.pc.setPixel(0, 0);
  missedToneScreen(f.p);
  EXPECT_EQ(f.host.markerAtBeep, 5);
  EXPECT_EQ(f.pc.screen().at(0, 0), 0);
  EXPECT_EQ(textRow(f.pc, 7),
            expectedRow(6, 7, 13, "  Sie haben eine Frequenz von 3000 Hertz nicht erfasst."_cp));
  EXPECT_EQ(textRow(f.pc, 15),
            expectedRow(12, 15, 13, "               den Besuch eines Arztes."_cp));
}

TEST(EvaluateTest, ShowsTheMeanOrTheRejection) {
  {
    ResultFixture f;
    evaluateTest(f.p, {4000, 4000, 4000, 4000, 6000});
    EXPECT_EQ(f.host.markerAtBeep, 0);  // the beep of the rejection, on the cleared screen
    EXPECT_EQ(textRow(f.pc, 17),
              expectedRow(6, 17, 13, "       Ursache: Grundgesamtheitsabweichung  800"_cp));
  }
  {
    ResultFixture f;
    f.p.settings.sensitivity = 800;
    evaluateTest(f.p, {4000, 4000, 4000, 4000, 6000});
    EXPECT_EQ(f.host.markerAtBeep, -1);
    EXPECT_EQ(textRow(f.pc, 15), expectedRow(14, 15, 34, " 4400 Hertz"));
  }
}

}  // namespace
}  // namespace tonalvia
