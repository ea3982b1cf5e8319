// The settings menu and its dialogs end to end: the replay tool types into the dialogs and leaves
// through item 9, and the checks read the file it saved and the pictures it took.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/settings_checks.h"

namespace tonalvia::test {
namespace {

// custom.dat: Monochrom, parameterTwo .5, parameterOne 2.5, sensitivity 1000, so that each
// replacement value shows in the saved file.
struct TypedValue {
  const char* name;
  char dialogKey;
  std::optional<std::string> typed;  // nothing: ENTER alone
  int field;                         // 1-based field of the file
  const char* saved;                 // the field's text in the saved file
};

void PrintTo(const TypedValue& c, std::ostream* os) {
  *os << c.name;
}

class TypedValues : public ::testing::TestWithParam<TypedValue> {};

TEST_P(TypedValues, AreStoredOrReplacedByTheRecommendedValue) {
  const TypedValue& c = GetParam();
  std::string script(kIntoSettings);
  script += std::string("key ") + c.dialogKey + "\nwait 0.3\n";
  if (c.typed) script += "type " + *c.typed + "\n";
  script += "key ENTER\nwait 0.3\nkey 9\nwait 0.5\n";
  const ReplayRun run = runReplay(script, settingsFixtureBytes("custom.dat"));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  std::vector<std::string> want = fileFields(settingsFixtureBytes("custom.dat"));
  want[static_cast<std::size_t>(c.field - 1)] = c.saved;
  EXPECT_EQ(fileFields(readFile(run.file("Tonalvia.dat"))), want);
}

constexpr const char* k01 = ".100000001490116";       // the float nearest to 0.1
constexpr const char* k0001 = "9.99999974737875E-5";  // ... to 0.0001
constexpr const char* k001 = "9.99999977648258E-3";   // ... to 0.01

INSTANTIATE_TEST_SUITE_P(
    Dialogs, TypedValues,
    ::testing::Values(
        TypedValue{"Sensitivity99", '2', "99", 4, "700"},
        TypedValue{"Sensitivity100", '2', "100", 4, "100"},
        TypedValue{"Sensitivity100000", '2', "100000", 4, "100000"},
        TypedValue{"SensitivityEnterAlone", '2', std::nullopt, 4, "700"},
        TypedValue{"SensitivityNegative", '2', "-1000", 4, "700"},
        // Too large for 32 bits: would be an infinity, and there is no upper bound to catch it.
        TypedValue{"SensitivityTooLargeForAFloat", '2', "1e39", 4, "700"},
        TypedValue{"ParameterOne0_05", '3', "0.05", 2, "1"},
        TypedValue{"ParameterOne0_1", '3', "0.1", 2, k01},
        // Below 0.1 as a decimal, but its nearest float is 0.1's: judged after rounding to 32 bits.
        TypedValue{"ParameterOneJustBelow0_1", '3', "0.099999999", 2, k01},
        // Just above the half-way point between 1 and the next float: that float, 1 + 2^-23.
        TypedValue{"ParameterOneJustAboveHalfway", '3', "1.0000000596046447753906250001", 2,
                   "1.00000011920929"},
        TypedValue{"ParameterOneHalfway", '3', "1.000000059604644775390625", 2, "1"},
        TypedValue{"ParameterOne20", '3', "20", 2, "20"},
        TypedValue{"ParameterOne20_5", '3', "20.5", 2, "1"},
        TypedValue{"ParameterOneNegative", '3', "-2", 2, "1"},
        TypedValue{"ParameterOneNotANumber", '3', "abc", 2, "1"},
        TypedValue{"ParameterOneEnterAlone", '3', std::nullopt, 2, "1"},
        TypedValue{"ParameterOneTooLargeForAFloat", '3', "1e39", 2, "1"},
        TypedValue{"ParameterTwo0_0001", '4', "0.0001", 1, k0001},
        TypedValue{"ParameterTwo0_00005", '4', "0.00005", 1, k001},
        TypedValue{"ParameterTwo2", '4', "2", 1, "2"},
        TypedValue{"ParameterTwo2_01", '4', "2.01", 1, k001},
        TypedValue{"ParameterTwoEnterAlone", '4', std::nullopt, 1, k001},
        TypedValue{"ParameterTwoTooLargeForAFloat", '4', "1e39", 1, k001}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// Row 22 of each number dialog: its label, the current value between two blanks, the
// recommendation, all in the accent colour (12 in the scheme Farbe).
struct ValueRow {
  char dialogKey;
  std::string label, value, recommendation;  // value: printNumber's form with its blanks
};

void PrintTo(const ValueRow& c, std::ostream* os) {
  *os << "dialog " << c.dialogKey;
}

class ValueRows : public ::testing::TestWithParam<ValueRow> {};

TEST_P(ValueRows, ShowLabelValueAndRecommendationInTheirColumns) {
  const ValueRow& c = GetParam();
  const ReplayRun run =
      runReplay(std::string(kIntoSettings) + "key " + c.dialogKey + "\nwait 0.3\nshot dialog.png\n",
                settingsFixtureBytes("farbe.dat"));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const Shot shot = readShot(run.file("dialog.png"));
  EXPECT_EQ(inkRow(shot, 22, 1, 70, 12), inkOfRow(c.label + c.value + c.recommendation, 70));
  EXPECT_EQ(inkRow(shot, 22, 1, 70, 6), std::string(70, ' '));  // nothing in the text colour
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ValueRows,
                         ::testing::Values(ValueRow{'2', "               aktueller Wert: ", " 700 ",
                                                    "     empfohlener Wert: 700 "},
                                           ValueRow{'3', "                 aktueller Wert:", " 1 ",
                                                    "     empfohlener Wert: 1"},
                                           ValueRow{'4', "                aktueller Wert:", " .01 ",
                                                    "    empfohlener Wert: .01"}));

TEST(ValueRows, SevenHundredSitsInColumns33To35) {
  const ReplayRun run = runReplay(std::string(kIntoSettings) + "key 2\nwait 0.3\nshot d.png\n",
                                  settingsFixtureBytes("farbe.dat"));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const Shot shot = readShot(run.file("d.png"));
  EXPECT_EQ(inkInCell(shot, 22, 32, 12), 0);
  for (int column = 33; column <= 35; ++column) EXPECT_GT(inkInCell(shot, 22, column, 12), 0);
  for (int column = 36; column <= 41; ++column) EXPECT_EQ(inkInCell(shot, 22, column, 12), 0);
  EXPECT_GT(inkInCell(shot, 22, 42, 12), 0);  // the "e" of "empfohlener"
}

constexpr const char* kTitleRow5 = "                                   TONALVIA";
constexpr const char* kItemRow11 = "                            1   Monochrom / Farbe";
constexpr const char* kSchemeRow22Farbe = "                     derzeitige Einstellung:  Farbe";
constexpr const char* kSchemeRow22Mono = "                     derzeitige Einstellung:  Monochrom";

// The menu and the colour dialog in the colours of the scheme in force, and the choice redrawing
// the menu at once in the new one.
TEST(ColourScheme, SwitchingRedrawsTheMenuInTheNewColours) {
  const ReplayRun run = runReplay(std::string(kIntoSettings) +
                                      "shot menu-farbe.png\n"
                                      "key 1\nwait 0.3\nshot dialog-farbe.png\n"
                                      "key 1\nwait 0.3\nshot menu-mono.png\n"
                                      "key 1\nwait 0.3\nshot dialog-mono.png\n"
                                      "key 2\nwait 0.3\nshot menu-farbe-again.png\n"
                                      "key 9\nwait 0.5\n",
                                  settingsFixtureBytes("farbe.dat"));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const Shot menuFarbe = readShot(run.file("menu-farbe.png"));
  const Shot menuMono = readShot(run.file("menu-mono.png"));
  const Shot dialogFarbe = readShot(run.file("dialog-farbe.png"));
  const Shot dialogMono = readShot(run.file("dialog-mono.png"));

  // Farbe: yellow (14) title rows, black (6) items; Monochrom: white (15) titles, blue (1) items.
  EXPECT_EQ(inkRow(menuFarbe, 5, 1, 60, 14), inkOfRow(kTitleRow5, 60));
  EXPECT_EQ(inkRow(menuFarbe, 11, 1, 60, 6), inkOfRow(kItemRow11, 60));
  // From column 14 on: the frame's white left edge crosses column 9.
  EXPECT_EQ(inkRow(menuMono, 5, 14, 60, 15), inkOfRow(kTitleRow5, 60).substr(13));
  EXPECT_EQ(inkRow(menuMono, 5, 1, 60, 14), std::string(60, ' '));
  EXPECT_EQ(inkRow(menuMono, 11, 1, 60, 1), inkOfRow(kItemRow11, 60));
  EXPECT_EQ(inkRow(menuMono, 11, 1, 60, 6), std::string(60, ' '));

  // The dialog names the scheme in force in its accent colour (12 in Farbe, 15 in Monochrom).
  EXPECT_EQ(inkRow(dialogFarbe, 22, 1, 60, 12), inkOfRow(kSchemeRow22Farbe, 60));
  EXPECT_EQ(inkRow(dialogMono, 22, 15, 60, 15), inkOfRow(kSchemeRow22Mono, 60).substr(14));

  // Back to Farbe: the same picture as at first, and the same file.
  EXPECT_TRUE(samePicture(readShot(run.file("menu-farbe-again.png")), menuFarbe));
  EXPECT_EQ(readFile(run.file("Tonalvia.dat")), settingsFixtureBytes("farbe.dat"));
}

// Only a text colour of exactly 6 is "Farbe"; the other colours of the file do not count.
TEST(ColourScheme, AnyOtherTextColourIsShownAsMonochrom) {
  const ReplayRun run = runReplay(std::string(kIntoSettings) + "key 1\nwait 0.3\nshot d.png\n",
                                  settingsFixtureBytes("othercolour.dat"));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(inkRow(readShot(run.file("d.png")), 22, 1, 60, 12), inkOfRow(kSchemeRow22Mono, 60));
}

TEST(ColourScheme, MonochromSetsItsFourColours) {
  // The cursor comes from the main menu at y = 235; two steps up is the row of "1   Monochrom".
  const ReplayRun run = runReplay(
      std::string(kIntoSettings) + "key 1\nwait 0.3\nkey UP UP ENTER\nwait 0.3\nkey 9\nwait 0.5\n",
      settingsFixtureBytes("farbe.dat"));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::vector<std::string> f = fileFields(readFile(run.file("Tonalvia.dat")));
  ASSERT_EQ(f.size(), 12u);
  EXPECT_EQ(f[2], "1");
  EXPECT_EQ(f[4], "15");
  EXPECT_EQ(f[5], "15");
  EXPECT_EQ(f[6], "15");
}

// Keys without a meaning leave the screen as it was: the digits 6, 7, 8, 0, letters, ESC and
// function keys in the menu (with ENTER on a row without item), anything but 1, 2, ENTER and the
// arrows in the colour dialog.
TEST(SettingsKeys, KeysWithoutAMeaningDoNothing) {
  const ReplayRun run = runReplay(std::string(kIntoSettings) +
                                      "shot menu.png\n"
                                      "key 6 7 8 0 a Q ESC SPACE F1 TAB ENTER\nwait 0.3\n"
                                      "shot menu-after.png\n"
                                      "key 1\nwait 0.3\nshot dialog.png\n"
                                      "key 3 4 5 9 0 a ESC SPACE F1\nwait 0.3\n"
                                      "shot dialog-after.png\n"
                                      "key 2\nwait 0.3\nkey 9\nwait 0.5\n",
                                  settingsFixtureBytes("farbe.dat"));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_TRUE(samePicture(readShot(run.file("menu.png")), readShot(run.file("menu-after.png"))));
  EXPECT_TRUE(
      samePicture(readShot(run.file("dialog.png")), readShot(run.file("dialog-after.png"))));
  EXPECT_EQ(readFile(run.file("Tonalvia.dat")), settingsFixtureBytes("farbe.dat"));
}

// Every item reached by its row: the main menu's ENTER on row 363 brings the cursor along, and
// from there each ENTER row of the menu and of the colour dialog is walked to in cursor steps.
TEST(SettingsKeys, EnterOpensTheItemOfTheCursorRow) {
  const ReplayRun run = runReplay(
      "wait 4.5\n"
      "key DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN ENTER\nwait 0.3\n"     // y 363: settings
      "key UP UP UP UP UP UP UP UP UP UP UP UP UP ENTER\nwait 0.3\n"      // y 155: colour dialog
      "key DOWN DOWN DOWN DOWN DOWN ENTER\nwait 0.3\n"                    // y 235: Farbe
      "key UP ENTER\nwait 0.3\ntype 3\nkey ENTER\nwait 0.3\n"             // y 219: parameter I
      "key UP ENTER UP ENTER\nwait 0.3\ntype 150\nkey ENTER\nwait 0.3\n"  // 203: none; 187
      "key DOWN DOWN DOWN DOWN ENTER\nwait 0.3\ntype 0.25\nkey ENTER\nwait 0.3\n"  // y 251
      "key DOWN DOWN ENTER\nwait 0.3\nshot info.png\nkey ENTER\nwait 0.3\n"        // y 283: info
      "key DOWN DOWN ENTER\nwait 0.5\nshot main.png\n",                            // y 315: save
      settingsFixtureBytes("custom.dat"));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::vector<std::string> f = fileFields(readFile(run.file("Tonalvia.dat")));
  const std::vector<std::string> want{".25",
                                      "3",
                                      "6",
                                      "150",
                                      "14",
                                      "11",
                                      "12",
                                      "40",
                                      "\"Beispiel GmbH\"",
                                      "\"Abteilung Service\"",
                                      "\"Am Markt 3\"",
                                      "\"\""};
  EXPECT_EQ(f, want);
  // The info screen was up (its frame), then the main menu (its title box in colour 14).
  EXPECT_EQ(readShot(run.file("info.png")).at(70, 40), 15);
  EXPECT_EQ(readShot(run.file("main.png")).at(55, 50), 14);
}

// The main menu's ENTER on its row 363 leaves the cursor three steps below item 9: ENTER there
// does nothing; three steps up it saves. The loosely written file comes back in the writer's form.
TEST(SettingsKeys, EnterBelowTheLastItemDoesNothingThreeStepsUpSaves) {
  const ReplayRun run = runReplay(
      "wait 4.5\n"
      "key DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN ENTER\nwait 0.3\nshot menu.png\n"
      "key ENTER\nwait 0.3\nshot menu-after-enter.png\n"
      "key UP UP UP ENTER\nwait 0.5\nshot main.png\n",
      settingsFixtureBytes("loose.dat"));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_TRUE(
      samePicture(readShot(run.file("menu.png")), readShot(run.file("menu-after-enter.png"))));
  EXPECT_EQ(readShot(run.file("main.png")).at(55, 50), 14);
  EXPECT_EQ(readFile(run.file("Tonalvia.dat")), settingsFixtureBytes("farbe.dat"));
}

}  // namespace
}  // namespace tonalvia::test
