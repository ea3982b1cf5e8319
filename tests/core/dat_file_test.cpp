// The settings file: the writer's bytes, the delivered file, and start-up's loading and check.
#include "core/dat_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "console/cp437.h"
#include "console/field_reader.h"
#include "support/machine.h"
#include "support/test_support.h"

namespace tonalvia::test {
namespace {

// The example of the file's description: 13 + 17 + 10 + 0 = 40 characters.
Settings example() {
  return farbeSettings("Beispiel GmbH", "Abteilung Service", "Am Markt 3");
}

// Pins the exact bytes: eight numbers, then four quoted texts, with no blanks around the commas
// and CR LF at the end. An empty donor line is still written as a pair of quotes, which keeps the
// field count at twelve.
TEST(SettingsWriter, WritesOneLineOfTwelveFields) {
  EXPECT_EQ(settingsFileBytes(example()),
            "9.99999977648258E-3,1,6,700,14,11,12,40,\"Beispiel GmbH\",\"Abteilung Service\","
            "\"Am Markt 3\",\"\"\r\n");
}

// The numbers go out in the 15-digit file form and each reads back as the same 32-bit value.
TEST(SettingsWriter, NumbersInFileFormReadBackExactly) {
  struct Row {
    float v;
    const char* text;
  };
  // Covers whole numbers, fractions without a leading zero, a negative value and exponents of both
  // signs. 0.01f is really about 0.00999999977648258, hence the odd digits with E-3.
  const Row rows[] = {{700, "700"},
                      {1, "1"},
                      {0, "0"},
                      {0.5f, ".5"},
                      {2.5f, "2.5"},
                      {-2, "-2"},
                      {0.01f, "9.99999977648258E-3"},
                      {0.1f, ".100000001490116"},
                      {0.0001f, "9.99999974737875E-5"},
                      {1e20f, "1.00000002004088E+20"}};
  for (const Row& r : rows) {
    Settings s = example();
    s.parameterOne = r.v;
    const std::string bytes = settingsFileBytes(s);
    // parameterOne is the second field. The prefix runs on through the next field, so surplus
    // digits behind the number fail as well.
    const std::string expected = std::string("9.99999977648258E-3,") + r.text + ",6,";
    EXPECT_EQ(bytes.substr(0, expected.size()), expected) << r.text;
    // Both reads share pos: the first moves it past parameterTwo, so the second yields
    // parameterOne. A result of 0 means the field was read.
    std::size_t pos = 0;
    float first = 0, second = 0;
    ASSERT_EQ(readNumberField(bytes, pos, first), 0);
    ASSERT_EQ(readNumberField(bytes, pos, second), 0);
    EXPECT_EQ(second, r.v) << r.text;
  }
}

// The delivered file is exactly what the program's own writer makes of its contents, so saving
// without a change leaves it byte for byte the same.
TEST(DeliveredSettings, IsTheWritersOwnOutput) {
  Settings s;
  s.parameterTwo = 0.01f;
  s.parameterOne = 1;
  s.textColour = 6;  // scheme "Farbe"
  s.sensitivity = 700;
  s.titleColour = 14;
  s.spareColour = 11;
  s.accentColour = 12;
  s.donorLine1 = "Akustik Moser"_cp;
  s.donorLine2 = "Hörgeräte und Beratung"_cp;
  s.donorLine3 = "Lindenstraße 12"_cp;
  s.donorLine4 = "72074 Tübingen"_cp;
  // 13 + 22 + 15 + 14 = 64, counted in code page bytes: an umlaut or ß is one byte here, where
  // UTF-8 would take two.
  s.lineLengthSum = 64;
  const std::string delivered = deliveredSettings();
  EXPECT_EQ(delivered, settingsFileBytes(s));
  EXPECT_EQ(std::count(delivered.begin(), delivered.end(), '"'), 8)
      << "no double quote inside a donor line";
}

// Each file loads, and writing the loaded record gives back the very same bytes.
TEST(SettingsFile, LoadThenSaveIsByteForByte) {
  // Exercises what the quotes must protect: a comma, a byte above 127, blanks at both ends, and an
  // empty line between filled ones. The check value is 19 + 10 + 0 + 1 = 30.
  Settings odd = example();
  odd.parameterTwo = 0.0001f;
  odd.parameterOne = 19.9f;
  odd.sensitivity = 123456.7f;
  odd.textColour = 1;
  odd.donorLine1 = "Komma, Punkt; und \xE1";
  odd.donorLine2 = "  Blanks  ";
  odd.donorLine3 = "";
  odd.donorLine4 = "x";
  odd.lineLengthSum = static_cast<Number>(odd.donorLine1.size() + 10 + 0 + 1);
  Settings empty = example();
  empty.donorLine1 = empty.donorLine2 = empty.donorLine3 = "";
  empty.lineLengthSum = 0;
  for (const std::string& bytes : {deliveredSettings(), settingsFileBytes(example()),
                                   settingsFileBytes(odd), settingsFileBytes(empty)}) {
    // A new folder and machine for each file, so no earlier file or program state carries over.
    TempCurrentFolder folder;
    Machine m;
    const StartUpOutcome out = startUpWith(m, bytes);
    ASSERT_FALSE(out.ended) << out.err;
    EXPECT_EQ(settingsFileBytes(m.program.settings), bytes);
  }
}

struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file
  bool loads;
  // An empty list is a demand too: start-up must then write nothing at all.
  std::vector<std::string> err;  // expected on standard error, in this order
  int beeps = 0;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

// The first seven fields with their trailing comma; a case appends the check value and its texts.
const std::string kNumbers = "9.99999977648258E-3,1,6,700,14,11,12,";

// In the case files the byte 0x1A ends the data: before the fourth text it leaves the file short,
// after the line end it changes nothing. 1E39 lies beyond the 32-bit range of about 3.4E38 and
// counts as a failed read.
class LoadTable : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, StartUpLoadsOrEnds) {
  const LoadCase& c = GetParam();
  TempCurrentFolder folder;
  Machine m;
  const StartUpOutcome out = startUpWith(m, c.file);
  EXPECT_EQ(out.ended, !c.loads) << out.err;
  if (!c.loads) {
    EXPECT_EQ(out.status, 1);
  }
  std::size_t at = 0;
  // Each search resumes behind the previous match, so the texts must appear in the listed order.
  for (const std::string& text : c.err) {
    const std::size_t found = out.err.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing \"" << text << "\" in:\n" << out.err;
    at = found + text.size();
  }
  if (c.err.empty()) {
    EXPECT_EQ(out.err, "");
  }
  EXPECT_EQ(m.beeps(), c.beeps);
  // The hint is printed once: the retry's failure goes straight to the failure report.
  if (out.err.find(kHint1) != std::string::npos) {
    EXPECT_EQ(out.err.find(kHint1, out.err.find(kHint1) + 1), std::string::npos);
  }
}

// A failed open or read gives the hint and, after the retry, an error number: 53 with no file to
// open, 55 when the first try left it open. A file that reads through but has a wrong eighth field
// gives the two inconsistency lines and 2 beeps: 41 and 40.5 both fail against 13 + 17 + 10 = 40,
// and the word null reads as 0 against 13. quoted_commas loads because 7 + 1 = 8. The garbage
// string is given its length because it contains a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadTable,
    testing::Values(
        LoadCase{"missing", std::nullopt, false, {kHint1, kHint2, "Error 53 at pgm-ctr:"}},
        LoadCase{"empty", "", false, {kHint1, kHint2, "Error 55 at pgm-ctr:"}},
        // The short file stays open after the failed read, so the retry cannot open it again.
        LoadCase{"short_seven_numbers",
                 "9.99999977648258E-3,1,6,700,14,11,12\r\n",
                 false,
                 {kHint1, kHint2, "Error 55 at pgm-ctr:"}},
        LoadCase{"short_three_texts",
                 kNumbers + "20,\"0123456789\",\"0123456789\",\"\"\r\n",
                 false,
                 {kHint1, kHint2, "Error 55"}},
        LoadCase{"eof_mark_before_the_last_text",
                 kNumbers + "3,\"abc\",\"\",\"\"\x1a,\"\"\r\n",
                 false,
                 {kHint1, kHint2, "Error 55"}},
        LoadCase{
            "eof_mark_after_the_line", kNumbers + "3,\"abc\",\"\",\"\",\"\"\r\n\x1a", true, {}},
        LoadCase{"overflowing_number",
                 "1E39,1,6,700,14,11,12,0,\"\",\"\",\"\",\"\"\r\n",
                 false,
                 {kHint1, kHint2, "Error 55"}},
        LoadCase{"wrong_check_value",
                 kNumbers + "41,\"Beispiel GmbH\",\"Abteilung Service\",\"Am Markt 3\",\"\"\r\n",
                 false,
                 {kInconsistent1, kInconsistent2},
                 2},
        LoadCase{"check_value_off_by_a_half",
                 kNumbers + "40.5,\"Beispiel GmbH\",\"Abteilung Service\",\"Am Markt 3\",\"\"\r\n",
                 false,
                 {kInconsistent1, kInconsistent2},
                 2},
        LoadCase{"check_value_as_a_word_is_zero",
                 kNumbers + "null,\"Beispiel GmbH\",\"\",\"\",\"\"\r\n",
                 false,
                 {kInconsistent1, kInconsistent2},
                 2},
        LoadCase{"empty_lines_check_zero", kNumbers + "0,\"\",\"\",\"\",\"\"\r\n", true, {}},
        LoadCase{"quoted_commas", kNumbers + "8,\"a, b, c\",\",\",\"\",\"\"\r\n", true, {}},
        LoadCase{"unquoted_texts",
                 kNumbers + "40,Beispiel GmbH,Abteilung Service,Am Markt 3,\r\n",
                 true,
                 {}},
        LoadCase{"line_feed_only_and_blanks",
                 " 1 , 1 , 6 , 700 , 14 , 11 , 12 , 2 , \"a\" , \"b\" , \"\" , \"\" \n",
                 true,
                 {}},
        LoadCase{"binary_garbage",
                 std::string("\x01\xff\x80\x1a\x00\x7f", 6),
                 false,
                 {kHint1, kHint2, "Error 55"}}),
    [](const testing::TestParamInfo<LoadCase>& tp) { return std::string(tp.param.name); });

TEST(SettingsLoad, FieldsLandInFileOrder) {
  TempCurrentFolder folder;
  Machine m;
  // The eight numbers all differ, so two swapped fields would show. The check value is 4 + 8 + 0 +
  // 0 = 12: the comma and blank inside the quotes count, the quotes themselves do not.
  const StartUpOutcome out =
      startUpWith(m, "0.5,2,1,150,15,13,10,12,\"a, b\",unquoted,\"\",\"\"\r\n");
  ASSERT_FALSE(out.ended) << out.err;
  const Settings& s = m.program.settings;
  EXPECT_EQ(s.parameterTwo, 0.5f);
  EXPECT_EQ(s.parameterOne, 2);
  EXPECT_EQ(s.textColour, 1);
  EXPECT_EQ(s.sensitivity, 150);
  EXPECT_EQ(s.titleColour, 15);
  EXPECT_EQ(s.spareColour, 13);
  EXPECT_EQ(s.accentColour, 10);
  EXPECT_EQ(s.lineLengthSum, 12);
  EXPECT_EQ(s.donorLine1, "a, b");
  EXPECT_EQ(s.donorLine2, "unquoted");
}

// A field is rounded once from its exact decimal to 32 bits, and the file saved says so.
TEST(SettingsLoad, NumberJustAboveAHalfwayPointTakesTheUpperFloat) {
  TempCurrentFolder folder;
  Machine m;
  ASSERT_FALSE(startUpWith(m,
                           "9.99999977648258E-3,1.0000000596046447753906250001,6,700,14,11,"
                           "12,0,\"\",\"\",\"\",\"\"\r\n")
                   .ended);
  // 1.000000059604644775390625 is exactly midway between 1 and the next float, and the file's
  // number is 1E-28 above it. Rounding to a double first would lose that excess, and the tie would
  // then go to the even neighbour, 1.
  EXPECT_EQ(m.program.settings.parameterOne, std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(settingsFileBytes(m.program.settings),
            "9.99999977648258E-3,1.00000011920929,6,700,14,11,12,0,\"\",\"\",\"\",\"\"\r\n");
}

// A word is not a read error: it gives 0 and the later fields keep their places, so check value 0
// still matches the four empty texts.
TEST(SettingsLoad, WordInAColourFieldReadsZero) {
  TempCurrentFolder folder;
  Machine m;
  ASSERT_FALSE(
      startUpWith(m, "9.99999977648258E-3,1,blau,700,14,11,12,0,\"\",\"\",\"\",\"\"\r\n").ended);
  EXPECT_EQ(m.program.settings.textColour, 0);
}

// A folder by the file's name, and a file nobody may read, are failures of the opening.
TEST(SettingsLoad, UnusableFilesFailToOpen) {
  {
    TempCurrentFolder folder;
    std::filesystem::create_directory("Tonalvia.dat");
    Machine m;
    // nullopt keeps startUpWith from writing a file, so start-up meets the folder made above.
    const StartUpOutcome out = startUpWith(m, std::nullopt);
    EXPECT_TRUE(out.ended);
    EXPECT_NE(out.err.find("Error 75"), std::string::npos) << out.err;
  }
  if (::geteuid() != 0) {  // root reads any file
    TempCurrentFolder folder;
    // Written before its permissions are taken away; TempCurrentFolder adds them back when it
    // cleans up.
    writeFile("Tonalvia.dat", settingsFile(""));
    ::chmod("Tonalvia.dat", 0);
    Machine m;
    const StartUpOutcome out = startUpWith(m, std::nullopt);
    EXPECT_TRUE(out.ended);
    EXPECT_NE(out.err.find("Error 70"), std::string::npos) << out.err;
  }
}

// Long donor lines are only data: they load, and the start screen clips what does not fit.
TEST(SettingsLoad, LongDonorLinesLoad) {
  TempCurrentFolder folder;
  Machine m;
  const std::string line(10000, 'W');
  const StartUpOutcome out = startUpWith(m, settingsFile(line, line, line, line));
  // Two results pass: an end with status 1, or a load that keeps all 10000 characters of the last
  // line. The check value in the file is 40000.
  if (out.ended) {
    EXPECT_EQ(out.status, 1) << out.err;
  } else {
    EXPECT_EQ(m.program.settings.donorLine4.size(), 10000u);
  }
}

TEST(SettingsLoad, OneMegabyteLineEnds) {
  TempCurrentFolder folder;
  Machine m;
  // 1048576 sevens with no comma or line end form a single field, far too large for a 32-bit
  // float, and leave nothing for the other eleven.
  const StartUpOutcome out = startUpWith(m, std::string(1 << 20, '7'));
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(out.status, 1);
}

}  // namespace
}  // namespace tonalvia::test
