// Start-up's screen state and the main menu's cursor and choices, in this process.
#include <gtest/gtest.h>

#include <vector>

#include "core/core_harness.h"
#include "core/menu_cursor.h"
#include "core/sections.h"
#include "support/test_support.h"

namespace tonalvia::test {
namespace {

class MainMenu : public testing::Test {
 protected:
  void SetUp() override {
    const StartUpOutcome out = startUpWith(m, deliveredSettings());
    ASSERT_FALSE(out.ended) << out.err;
  }
  // Runs the main menu on these keys; returns the section chosen, or nothing when it ended the
  // program (with that status in `status`).
  std::optional<Section> run(const std::vector<Key>& keys) {
    for (const Key& k : keys) m.host.keyboard().press(k);
    try {
      return mainMenu(m.program);
    } catch (const ProgramEnd& end) {
      status = end.status;
      return std::nullopt;
    }
  }
  static Key ch(char c) { return Key{static_cast<std::uint8_t>(c), 0}; }
  static Key ext(std::uint8_t scan) { return Key{0, scan}; }
  static std::vector<Key> times(int n, Key k) { return std::vector<Key>(n, k); }
  static std::vector<Key> operator_plus(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  TempCurrentFolder folder;
  Machine m;
  int status = -1;
};

TEST_F(MainMenu, CursorIsCapturedFromTheFrameAlone) {
  const Image& c = m.program.menuCursor;
  ASSERT_EQ(c.width, 23);
  ASSERT_EQ(c.height, 23);
  int white = 0, red = 0, other = 0;
  for (std::uint8_t v : c.pixels) {
    white += v == 15;
    red += v == 12;
    other += v != 0 && v != 15 && v != 12;
  }
  EXPECT_EQ(white, 41);
  EXPECT_EQ(red, 76);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(m.program.cursorX, 311);
  EXPECT_EQ(m.program.cursorY, 235);
  EXPECT_EQ(m.program.cursorStep, 16);
}

TEST_F(MainMenu, StartUpSetsThePaletteAndWaitsFourSeconds) {
  EXPECT_EQ(m.pc.screen().palette[6], 0) << "index 6 shows black";
  EXPECT_EQ(m.pc.screen().palette[0], 7) << "the background is light grey";
  // Waited four seconds (73 ticks of 1/18.2 s) on the start screen.
  EXPECT_GE(m.host.now(), 72 * kTimePerTick);
  EXPECT_LE(m.host.now(), 74 * kTimePerTick);
}

TEST_F(MainMenu, DigitsChooseWhereverTheCursorIs) {
  EXPECT_EQ(run({ch('1')}), Section::HearingTest);
  EXPECT_EQ(run({ch('2')}), Section::ImportantNotice);
  EXPECT_EQ(run({ch('3')}), Section::FrequencyGenerator);
  EXPECT_EQ(run({ch('4')}), Section::SettingsMenu);
  EXPECT_EQ(run({ch('5'), ch('6'), ch('7'), ch('8'), ch('0'), ch(27), ch('a'), ch('3')}),
            Section::FrequencyGenerator);
  EXPECT_EQ(run({ch('9')}), std::nullopt);
  EXPECT_EQ(status, 0);
}

TEST_F(MainMenu, EnterSelectsTheRowOfTheCursor) {
  // At (311, 235) ENTER does nothing; one step up is the first item's row.
  EXPECT_EQ(run({ch('\r'), ext(kUp), ch('\r')}), Section::HearingTest);
  EXPECT_EQ(m.program.cursorY, 219);
  EXPECT_EQ(run(operator_plus(times(3, ext(kDown)), {ch('\r')})), Section::ImportantNotice);
  EXPECT_EQ(run(operator_plus(times(3, ext(kDown)), {ch('\r')})), Section::FrequencyGenerator);
  // Any x on the row will do.
  EXPECT_EQ(run(operator_plus(times(3, ext(kDown)), {ext(kLeft), ext(kLeft), ch('\r')})),
            Section::SettingsMenu);
  EXPECT_EQ(m.program.cursorX, 311 - 32);
  EXPECT_EQ(run(operator_plus(times(3, ext(kDown)), {ch('\r')})), std::nullopt);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(m.program.cursorY, 411);
}

TEST_F(MainMenu, SixLeftsAndOneUpPutTheCursorIntoTheFirstDigitBox) {
  EXPECT_EQ(run(operator_plus(times(6, ext(kLeft)), {ext(kUp), ch('\r')})), Section::HearingTest);
  EXPECT_EQ(m.program.cursorX, 215);
  EXPECT_EQ(m.program.cursorY, 219);
  // The frame's pixels lie 1 to 21 right of and below the corner, inside the box's edges.
  EXPECT_EQ(m.pc.screen().at(216, 220), 15);
  EXPECT_EQ(m.pc.screen().at(217, 221), 12);
  EXPECT_EQ(m.pc.screen().at(236, 240), 12);
  EXPECT_EQ(m.pc.screen().at(214, 218), 14);
  EXPECT_EQ(m.pc.screen().at(213, 230), 14);
  EXPECT_EQ(m.pc.screen().at(240, 230), 8);
  EXPECT_EQ(m.pc.screen().at(230, 243), 8);
}

TEST_F(MainMenu, CursorStopsAtTheEdges) {
  run(operator_plus(times(20, ext(kRight)), {ch('9')}));
  EXPECT_EQ(m.program.cursorX, 615);
  run(operator_plus(times(15, ext(kUp)), {ch('9')}));
  EXPECT_EQ(m.program.cursorY, 11);
  run(operator_plus(times(40, ext(kLeft)), {ch('9')}));
  EXPECT_EQ(m.program.cursorX, 7);
  run(operator_plus(times(40, ext(kDown)), {ch('9')}));
  EXPECT_EQ(m.program.cursorY, 443);
  EXPECT_FALSE(m.pc.failureActive());
}

TEST_F(MainMenu, StoppedCursorLeavesTheScreenAsBefore) {
  run(operator_plus(times(19, ext(kRight)), {ch('9')}));
  const auto before = m.pc.screen().pixels;
  run({ext(kRight), ch('9')});
  EXPECT_EQ(m.program.cursorX, 615);
  EXPECT_EQ(m.pc.screen().pixels, before);
}

// Returning to the main menu redraws it completely, and the cursor shows where it was left.
TEST_F(MainMenu, EveryEntryRedrawsTheWholeScreen) {
  run({ch('\r'), ch('9')});
  const auto first = m.pc.screen().pixels;
  m.pc.fillBox(0, 0, 639, 479, 4);
  run({ch('9')});
  EXPECT_EQ(m.pc.screen().pixels, first);
  run({ext(kUp), ext(kUp), ch('1')});
  m.pc.fillBox(0, 0, 639, 479, 4);
  run({ch('9')});
  EXPECT_EQ(m.program.cursorY, 235 - 32);
  EXPECT_EQ(m.count(0, 0, 639, 479, 4), 0);
}

}  // namespace
}  // namespace tonalvia::test
