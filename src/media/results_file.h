#pragma once
// The results table that hosts keep of finished hearing tests: one line per test, in the form a
// German spreadsheet opens as columns of numbers (UTF-8, semicolons, a decimal comma, one header
// line, no quotes), and the file beside the settings file that the window appends to.
//
// A results file is the user's: it may have been edited by hand, saved by a spreadsheet or be
// something else altogether. Nothing here is fatal about it: a line that does not read as a
// result is kept as it is and only counted, and a file too large to be ours is only appended to.
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/test_result.h"
#include "console/time.h"

namespace tonalvia::media {

// The header line, exactly.
inline constexpr std::string_view kResultsHeader =
    "Zeitpunkt;Ohr;Ergebnis;Mittelwert Hz;Durchgang 1 Hz;Durchgang 2 Hz;Durchgang 3 Hz;"
    "Durchgang 4 Hz;Durchgang 5 Hz;Abweichung Hz;Toleranz Hz;Parameter I;Parameter II;Altersband";

// The window's file, in the folder of the settings file.
inline constexpr const char* kResultsFileName = "Tonalvia-Ergebnisse.csv";
// The window keeps this many results; the oldest beyond them go.
inline constexpr std::size_t kKeptResults = 1000;
// No file of ours grows this large (1000 lines of under 300 bytes); a larger one is only appended
// to, and only its last part is read.
inline constexpr std::size_t kResultsReadLimit = 1 << 20;

enum class ResultEar { Both, Left, Right };

// A test as a host keeps it: the program's record, with when and by which ear it was heard.
struct KeptResult {
  std::string time;  // ISO 8601 with its UTC offset, "2026-12-25T14:03:27+01:00"
  ResultEar ear = ResultEar::Both;
  TestResult test;

  bool operator==(const KeptResult&) const = default;
};

// "beide", "links", "rechts"; "ausgewertet", "Streuung zu groß", "3000 Hz nicht erfasst".
std::string_view earName(ResultEar ear);
std::string_view outcomeName(TestOutcome outcome);

// A float in the German form: the fewest decimals that read back as the same float, a decimal
// comma, no exponent and no grouping ("12061,2", "0,01", "-5"). Empty for NaN and infinities,
// which no setting or sweep yields and no spreadsheet reads.
std::string germanNumber(Number v);
// The inverse: an optional minus, digits, an optional comma with digits; nothing otherwise.
std::optional<Number> readGermanNumber(std::string_view text);

// "2026-12-25T14:03:27+01:00": the local time at `t` with its offset from UTC.
std::string localTimestamp(std::time_t t);
// The replay tool's clock: 2000-01-01T00:00:00+00:00 plus the virtual time, whole seconds.
std::string virtualTimestamp(Time t);
// Whether `text` has the form of the two above.
bool isTimestamp(std::string_view text);

// One line of the table, without its line end.
std::string resultLine(const KeptResult& result);
// A line of the table (no line end; a CR before it is allowed); nothing when it is not one (the
// header, a damaged line, a line of another file).
std::optional<KeptResult> readResultLine(std::string_view line);

struct ResultsTable {
  std::vector<KeptResult> results;  // in file order, oldest first
  std::size_t unreadable = 0;       // lines that are neither results nor the header nor blank
  bool onlyTail = false;            // the file was longer than kResultsReadLimit
};
// The results in a file's bytes. `tail` says the bytes are the end of a longer file: the first,
// cut line is then left out.
ResultsTable readResultsTable(std::string_view bytes, bool tail = false);

// Why a result could not be kept.
enum class ResultsWriteError { None, WriteProtected, DiskFull, Failed };
// For the window's title: "Ergebnis nicht gespeichert: Datei schreibgeschützt" and the like.
std::string_view resultsWriteMessage(ResultsWriteError error);

// Adds the result to the file: a new file gets the header first. An append adds one line and
// changes nothing else (a failed one leaves the file as it was). When the file would then hold
// more than `keep` results, it is rewritten instead, whole or not at all, with every line that is
// no result and the newest `keep` results, in their order. A file above kResultsReadLimit is only
// appended to.
ResultsWriteError appendResult(const std::filesystem::path& file, const KeptResult& result,
                               std::size_t keep = kKeptResults);

// The file's results (its last kResultsReadLimit bytes when longer). False, with `error` saying
// why, when it exists but cannot be read; a missing file is an empty table.
bool loadResultsFile(const std::filesystem::path& file, ResultsTable& table, std::string& error);

// The table for a terminal: one line per result, oldest first, aligned columns, and a note of the
// lines that could not be read.
std::string formatResultsTable(const ResultsTable& table);

}  // namespace tonalvia::media
