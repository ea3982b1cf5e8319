// The results table: its German number form, each record's line written and read back, the
// lines a reader must skip, and the file the window appends to (one line, the 1000 newest, a
// file too large to be ours, a file that cannot take the line).
#include "media/results_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <limits>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;
using media::KeptResult;
using media::ResultEar;

struct NumberCase {
  Number value;
  const char* text;
};
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.text;
}

const NumberCase kNumbers[] = {
    {12061.2F, "12061,2"},
    {20000, "20000"},
    {0.01F, "0,01"},  // Parameter II as the settings file holds it, 9.99999977648258E-3
    {0.5F, "0,5"},
    {-5, "-5"},
    {0, "0"},
    {19999.9F, "19999,9"},
    {3000.25F, "3000,25"},
    {1e-4F, "0,0001"},
    // No exponent, however large or small; a whole number with its exact digits.
    {3.4028235e38F, "340282346638528859811704183484516925440"},
    {1e-10F, "0,0000000001"},
    {std::numeric_limits<Number>::denorm_min(), "0,000000000000000000000000000000000000000000001"},
};

class GermanNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(GermanNumber, FewestDecimalsWithADecimalCommaAndReadsBack) {
  EXPECT_EQ(media::germanNumber(GetParam().value), GetParam().text);
  const std::optional<Number> back = media::readGermanNumber(GetParam().text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Results, GermanNumber, ::testing::ValuesIn(kNumbers));

TEST(GermanNumber, NoNumberForWhatNoSpreadsheetReads) {
  EXPECT_EQ(media::germanNumber(std::numeric_limits<Number>::quiet_NaN()), "");
  EXPECT_EQ(media::germanNumber(std::numeric_limits<Number>::infinity()), "");
  // A point is a German thousands separator, never a decimal point: "12.061" is refused rather
  // than read as twelve.
  for (const std::string& text :
       {std::string(), std::string("-"), std::string(","), std::string("12.061"),
        std::string("1.000,5"), std::string("1e5"), std::string(" 5"), std::string("5 "),
        std::string("+5"), std::string("12,0,1"), std::string("0x10"), "1" + std::string(40, '0')})
    EXPECT_FALSE(media::readGermanNumber(text).has_value()) << '"' << text << '"';
  EXPECT_EQ(media::readGermanNumber(",5"), 0.5F);
  EXPECT_EQ(media::readGermanNumber("5,"), 5.0F);
}

TEST(Timestamps, LocalWithItsOffsetAndVirtualAfter2000) {
  EXPECT_EQ(media::virtualTimestamp(0), "2000-01-01T00:00:00+00:00");
  // Whole seconds of the virtual clock: 69.685 s reads 00:01:09.
  EXPECT_EQ(media::virtualTimestamp(69685 * (kTimePerSecond / 1000)), "2000-01-01T00:01:09+00:00");
  EXPECT_EQ(media::virtualTimestamp(kTimePerSecond * (366LL * 86400 + 3600)),
            "2001-01-01T01:00:00+00:00");
  // 2026-12-25 12:00:00 UTC in a zone one hour ahead.
  const char* zone = std::getenv("TZ");
  const std::string previous = zone ? zone : "";
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(media::localTimestamp(1798200000), "2026-12-25T13:00:00+01:00");
  setenv("TZ", "XYZ+3:30", 1);
  tzset();
  EXPECT_EQ(media::localTimestamp(1798200000), "2026-12-25T08:30:00-03:30");
  if (zone)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  for (const char* t : {"2026-12-25T13:00:00+01:00", "2000-01-01T00:00:00-03:30"})
    EXPECT_TRUE(media::isTimestamp(t)) << t;
  for (const char* t :
       {"", "2026-12-25 13:00:00+01:00", "2026-12-25T13:00:00", "2026-12-25T13:00:00Z",
        "2026-12-25T13:00:00+0100", "26-12-25T13:00:00+01:00"})
    EXPECT_FALSE(media::isTimestamp(t)) << t;
}

TestResult evaluated() {
  TestResult t;
  t.outcome = TestOutcome::Evaluated;
  t.passHz = {12100, 12050, 11990, 12160, 12005.5F};
  t.passesRecorded = 5;
  t.meanHz = 12061.1F;
  t.deviationHz = 61.25F;
  t.toleranceHz = 700;
  t.parameterOne = 1;
  t.parameterTwo = 0.01F;
  t.ageBand = "im Diagramm typisch für etwa 31 bis 52 Jahre";
  return t;
}

TestResult spread() {
  TestResult t = evaluated();
  t.outcome = TestOutcome::SpreadTooLarge;
  t.passHz = {19999.9F, 5000, 12000, 3000.1F, 8000};
  t.meanHz.reset();
  t.deviationHz = 5961.4F;
  t.parameterOne = 0.1F;
  t.ageBand.clear();
  return t;
}

TestResult missed(int recorded) {
  TestResult t = evaluated();
  t.outcome = TestOutcome::MissedTone;
  t.passesRecorded = recorded;
  for (int i = recorded; i < 5; ++i) t.passHz[i] = 0;
  t.meanHz.reset();
  t.deviationHz.reset();
  t.toleranceHz = 1e6F;
  t.parameterTwo = 2;
  t.ageBand.clear();
  return t;
}

struct LineCase {
  const char* name;
  KeptResult result;
  const char* line;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

const LineCase kLines[] = {
    {"Evaluated",
     {"2026-12-25T14:03:27+01:00", ResultEar::Both, evaluated()},
     "2026-12-25T14:03:27+01:00;beide;ausgewertet;12061,1;12100;12050;11990;12160;12005,5;61,25;"
     "700;1;0,01;im Diagramm typisch für etwa 31 bis 52 Jahre"},
    {"SpreadTooLarge",
     {"2026-06-01T08:00:00+02:00", ResultEar::Left, spread()},
     "2026-06-01T08:00:00+02:00;links;Streuung zu groß;;19999,9;5000;12000;3000,1;8000;5961,4;"
     "700;0,1;0,01;"},
    {"MissedInTheFirstPass",
     {"2000-01-01T00:00:40+00:00", ResultEar::Right, missed(0)},
     "2000-01-01T00:00:40+00:00;rechts;3000 Hz nicht erfasst;;;;;;;;1000000;1;2;"},
    {"MissedInTheFourthPass",
     {"2000-01-01T00:00:40-05:00", ResultEar::Both, missed(3)},
     "2000-01-01T00:00:40-05:00;beide;3000 Hz nicht erfasst;;12100;12050;11990;;;;1000000;1;2;"},
};

class ResultLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ResultLine, WrittenInTheTablesFormAndReadBack) {
  const LineCase& c = GetParam();
  const std::string line = media::resultLine(c.result);
  EXPECT_EQ(line, c.line);
  // Fourteen fields, no quotes anywhere.
  EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 13);
  EXPECT_EQ(line.find('"'), std::string::npos);
  const std::optional<KeptResult> back = media::readResultLine(line);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, c.result);
  // With a CR before the line end, as a spreadsheet may save it.
  EXPECT_EQ(media::readResultLine(line + "\r"), c.result);
}

INSTANTIATE_TEST_SUITE_P(Results, ResultLine, ::testing::ValuesIn(kLines),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(ResultLine, TheHeaderHasFourteenFields) {
  const std::string_view h = media::kResultsHeader;
  EXPECT_EQ(std::count(h.begin(), h.end(), ';'), 13);
  EXPECT_TRUE(h.starts_with("Zeitpunkt;Ohr;Ergebnis;Mittelwert Hz;Durchgang 1 Hz;"));
  EXPECT_TRUE(h.ends_with(";Abweichung Hz;Toleranz Hz;Parameter I;Parameter II;Altersband"));
  EXPECT_FALSE(media::readResultLine(h).has_value());
}

// Lines a hand or another program may have left: none reads as a result.
TEST(ResultLine, DamagedAndForeignLinesAreNoResults) {
  const std::string good = kLines[0].line;
  auto with = [&](std::size_t field, std::string_view value) {
    std::vector<std::string> f;
    std::size_t from = 0;
    for (std::size_t at; (at = good.find(';', from)) != std::string::npos; from = at + 1)
      f.push_back(good.substr(from, at - from));
    f.push_back(good.substr(from));
    f[field] = value;
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? ";" : "") + f[i];
    return line;
  };
  const std::string bad[] = {
      "",
      "Datum;Wert",
      good + ";",                       // fifteen fields
      good.substr(0, good.rfind(';')),  // thirteen
      with(0, "25.12.2026 14:03"),      // a German date
      with(1, "Links"),                 // ears and outcomes exactly
      with(2, "Ausgewertet"),
      with(3, "12061.1"),  // a decimal point
      with(3, ""),         // evaluated without its mean
      with(5, ""),         // a gap among the passes
      with(9, ""),         // evaluated without its spread
      with(10, ""),        // no tolerance
      with(12, "abc"),
      "2026-12-25T14:03:27+01:00;beide;3000 Hz nicht erfasst;12000;;;;;;;700;1;0,01;",  // a mean
      "2026-12-25T14:03:27+01:00;beide;3000 Hz nicht erfasst;;1;2;3;4;5;;700;1;0,01;",  // 5 passes
      "2026-12-25T14:03:27+01:00;beide;Streuung zu groß;;1;2;3;4;;9;700;1;0,01;",       // 4 passes
  };
  for (const std::string& line : bad) EXPECT_FALSE(media::readResultLine(line).has_value()) << line;
  // A spreadsheet's quotes around a text are no damage.
  const std::optional<KeptResult> quoted = media::readResultLine(with(2, "\"ausgewertet\"") + "");
  EXPECT_TRUE(quoted.has_value());
}

TEST(ResultsTable, SkipsAndCountsWhatIsNoResult) {
  const std::string bytes = "\xEF\xBB\xBF" + std::string(media::kResultsHeader) + "\r\n" +
                            kLines[0].line + "\r\n" + "hand-written note\n\n" + kLines[1].line +
                            "\n" + std::string(media::kResultsHeader) + "\n" + "1;2;3\n" +
                            kLines[2].line;  // no line end after the last
  const media::ResultsTable table = media::readResultsTable(bytes);
  ASSERT_EQ(table.results.size(), 3u);
  EXPECT_EQ(table.results[0], kLines[0].result);
  EXPECT_EQ(table.results[2], kLines[2].result);
  EXPECT_EQ(table.unreadable, 2u);
  EXPECT_FALSE(table.onlyTail);
  // The end of a longer file: its first, cut line is not the file's and is not counted.
  const media::ResultsTable tail =
      media::readResultsTable(std::string(kLines[0].line).substr(20) + "\n" + kLines[1].line, true);
  EXPECT_EQ(tail.results.size(), 1u);
  EXPECT_EQ(tail.unreadable, 0u);
  EXPECT_TRUE(tail.onlyTail);
}

TEST(ResultsTable, PrintedForATerminal) {
  media::ResultsTable table;
  table.results = {kLines[0].result, kLines[1].result, kLines[2].result};
  table.unreadable = 2;
  EXPECT_EQ(media::formatResultsTable(table),
            "Zeitpunkt                  Ohr     Ergebnis               Mittelwert  Abweichung  "
            "Altersband\n"
            "2026-12-25T14:03:27+01:00  beide   ausgewertet            12061 Hz    61 Hz       "
            "im Diagramm typisch für etwa 31 bis 52 Jahre\n"
            "2026-06-01T08:00:00+02:00  links   Streuung zu groß                   5961 Hz\n"
            "2000-01-01T00:00:40+00:00  rechts  3000 Hz nicht erfasst\n"
            "2 Zeilen waren keine lesbaren Ergebnisse und wurden übersprungen.\n");
  EXPECT_EQ(media::formatResultsTable({}), "Noch keine Ergebnisse.\n");
}

// ---- The window's file ---------------------------------------------------------------------

KeptResult numbered(int n) {
  KeptResult r = kLines[n % 4].result;
  char time[32];
  std::snprintf(time, sizeof time, "2026-01-01T%02d:%02d:%02d+01:00", n / 3600 % 24, n / 60 % 60,
                n % 60);
  r.time = time;
  return r;
}

std::string lineOf(int n) {
  return media::resultLine(numbered(n)) + "\n";
}

std::string header() {
  return std::string(media::kResultsHeader) + "\n";
}

class ResultsFile : public ::testing::Test {
 protected:
  fs::path dir_ = makeTempDir("results");
  fs::path file_ = dir_ / "Tonalvia-Ergebnisse.csv";
};

TEST_F(ResultsFile, ANewFileGetsTheHeaderThenEachTestOneLine) {
  ASSERT_EQ(media::appendResult(file_, numbered(1)), media::ResultsWriteError::None);
  EXPECT_EQ(readFile(file_), header() + lineOf(1));
  ASSERT_EQ(media::appendResult(file_, numbered(2)), media::ResultsWriteError::None);
  EXPECT_EQ(readFile(file_), header() + lineOf(1) + lineOf(2));
  // An empty file is as good as none.
  writeFile(file_, "");
  ASSERT_EQ(media::appendResult(file_, numbered(3)), media::ResultsWriteError::None);
  EXPECT_EQ(readFile(file_), header() + lineOf(3));
}

TEST_F(ResultsFile, AnAppendChangesNothingElse) {
  // Edited by hand: no header, a note, CR LF line ends, no line end after the last line.
  const std::string before = "Meine Ergebnisse\r\n" + lineOf(1) + "Notiz: nach dem Konzert";
  writeFile(file_, before);
  ASSERT_EQ(media::appendResult(file_, numbered(2)), media::ResultsWriteError::None);
  EXPECT_EQ(readFile(file_), before + "\n" + lineOf(2));
  media::ResultsTable table;
  std::string error;
  ASSERT_TRUE(media::loadResultsFile(file_, table, error)) << error;
  EXPECT_EQ(table.results.size(), 2u);
  EXPECT_EQ(table.unreadable, 2u);
}

TEST_F(ResultsFile, KeepsTheNewest1000AndEveryLineThatIsNoResult) {
  std::string before = header() + "Notiz am Anfang\n";
  for (int n = 0; n < 1000; ++n) {
    before += lineOf(n);
    if (n == 1) before += "Notiz nach dem zweiten\n";
  }
  writeFile(file_, before);
  ASSERT_EQ(media::appendResult(file_, numbered(1000)), media::ResultsWriteError::None);
  std::string expected = header() + "Notiz am Anfang\n" + lineOf(1) + "Notiz nach dem zweiten\n";
  for (int n = 2; n <= 1000; ++n) expected += lineOf(n);
  EXPECT_EQ(readFile(file_), expected);
  // The next one drops the next oldest; the notes stay where they were.
  ASSERT_EQ(media::appendResult(file_, numbered(1001)), media::ResultsWriteError::None);
  media::ResultsTable table;
  std::string error;
  ASSERT_TRUE(media::loadResultsFile(file_, table, error));
  ASSERT_EQ(table.results.size(), 1000u);
  EXPECT_EQ(table.results.front(), numbered(2));
  EXPECT_EQ(table.results.back(), numbered(1001));
  EXPECT_EQ(table.unreadable, 2u);
  EXPECT_EQ(strayFiles(dir_, {"Tonalvia-Ergebnisse.csv"}), std::vector<std::string>{});
  // Under the limit nothing is dropped: 999 results and one more make 1000.
  writeFile(file_, before.substr(0, before.rfind(lineOf(999))));
  ASSERT_EQ(media::appendResult(file_, numbered(1000)), media::ResultsWriteError::None);
  EXPECT_EQ(readFile(file_), before.substr(0, before.rfind(lineOf(999))) + lineOf(1000));
}

TEST_F(ResultsFile, AFileAbove1MiBIsOnlyAppendedToAndReadFromItsLastMiB) {
  // 1.2 MiB of someone else's lines, then results: more than 1000 of them.
  std::string before(1200 * 1024, 'x');
  for (std::size_t at = 99; at < before.size(); at += 100) before[at] = '\n';
  before += "\n";
  for (int n = 0; n < 1100; ++n) before += lineOf(n);
  writeFile(file_, before);
  ASSERT_EQ(media::appendResult(file_, numbered(5000)), media::ResultsWriteError::None);
  EXPECT_EQ(readFile(file_), before + lineOf(5000));

  media::ResultsTable table;
  std::string error;
  ASSERT_TRUE(media::loadResultsFile(file_, table, error)) << error;
  EXPECT_TRUE(table.onlyTail);
  EXPECT_EQ(table.results.size(), 1101u);
  EXPECT_EQ(table.results.back(), numbered(5000));
  // The lines of x in the last MiB, less the cut one it starts in.
  const std::size_t resultBytes = before.size() + lineOf(5000).size() - 1200 * 1024 - 1;
  const std::size_t xLines = (media::kResultsReadLimit - resultBytes) / 100;
  EXPECT_NEAR(static_cast<double>(table.unreadable), static_cast<double>(xLines), 1.0);
  EXPECT_NE(media::formatResultsTable(table).find("nur ihr letztes MiB"), std::string::npos);
}

TEST_F(ResultsFile, AWriteProtectedFileStaysAsItWas) {
  const std::string before = header() + lineOf(1);
  writeFile(file_, before);
  fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(media::appendResult(file_, numbered(2)), media::ResultsWriteError::WriteProtected);
  EXPECT_EQ(readFile(file_), before);
  EXPECT_EQ(media::resultsWriteMessage(media::ResultsWriteError::WriteProtected),
            "Ergebnis nicht gespeichert: Datei schreibgeschützt");
  EXPECT_EQ(media::resultsWriteMessage(media::ResultsWriteError::DiskFull),
            "Ergebnis nicht gespeichert: Datenträger voll");
  fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
}

// A file that cannot grow by the whole line (here: the process's file size limit, as a full disk
// would stop it) keeps no part of it, appended or rewritten.
TEST_F(ResultsFile, AWriteCutShortLeavesTheFileAsItWas) {
  std::string before = header();
  for (int n = 0; n < 10; ++n) before += lineOf(n);
  writeFile(file_, before);
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Past this size no file of the process grows: the existing one not at all, a new one as far
  // as its header.
  small.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const media::ResultsWriteError appended = media::appendResult(file_, numbered(10));
  // Ten kept: the eleventh makes the file be rewritten, and the new file cannot be written.
  const media::ResultsWriteError rewritten = media::appendResult(file_, numbered(10), 10);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(appended, media::ResultsWriteError::Failed);
  EXPECT_EQ(rewritten, media::ResultsWriteError::Failed);
  EXPECT_EQ(readFile(file_), before);
  EXPECT_EQ(strayFiles(dir_, {"Tonalvia-Ergebnisse.csv"}), std::vector<std::string>{});
}

TEST_F(ResultsFile, NoFileIsAnEmptyTableAFolderCannotBeRead) {
  media::ResultsTable table;
  std::string error;
  ASSERT_TRUE(media::loadResultsFile(file_, table, error));
  EXPECT_TRUE(table.results.empty());
  EXPECT_EQ(table.unreadable, 0u);
  fs::create_directory(file_);
  EXPECT_FALSE(media::loadResultsFile(file_, table, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(media::appendResult(file_, numbered(1)), media::ResultsWriteError::Failed);
}

}  // namespace
}  // namespace tonalvia::test
