#include "media/results_file.h"

#include <fast_float/fast_float.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tonalvia::media {

namespace {

constexpr std::size_t kFields = 14;

// The seconds from 1970 to 2000-01-01T00:00:00Z, where the replay tool's clock starts.
constexpr std::time_t kVirtualEpoch = 946684800;

std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t semicolon = line.find(';');
    fields.push_back(line.substr(0, semicolon));
    if (semicolon == std::string_view::npos) return fields;
    line.remove_prefix(semicolon + 1);
  }
}

// A spreadsheet that saves the table again may put quotes around a text: "Streuung zu groß".
std::string_view unquoted(std::string_view field) {
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"' &&
      field.substr(1, field.size() - 2).find('"') == std::string_view::npos)
    return field.substr(1, field.size() - 2);
  return field;
}

std::string optionalNumber(const std::optional<Number>& v) {
  return v ? germanNumber(*v) : std::string();
}

// An empty field is nothing; anything else must be a number.
bool readOptional(std::string_view field, std::optional<Number>& v) {
  if (field.empty()) {
    v.reset();
    return true;
  }
  v = readGermanNumber(field);
  return v.has_value();
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool digitsAt(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  for (std::size_t i = at; i < at + count; ++i)
    if (!isDigit(s[i])) return false;
  return true;
}

std::string timestamp(const std::tm& t, long offsetSeconds) {
  char buf[64];
  const char sign = offsetSeconds < 0 ? '-' : '+';
  const long offset = std::labs(offsetSeconds) / 60;
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, sign, offset / 60,
                offset % 60);
  return buf;
}

ResultsWriteError errorOf(int err) {
  switch (err) {
    case 0:
      return ResultsWriteError::None;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return ResultsWriteError::WriteProtected;
    case ENOSPC:
    case EDQUOT:
      return ResultsWriteError::DiskFull;
    default:
      return ResultsWriteError::Failed;
  }
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Up to `limit` bytes of the file from `offset`; errno set on failure.
bool readFrom(int fd, off_t offset, std::size_t limit, std::string& bytes) {
  bytes.resize(limit);
  std::size_t have = 0;
  while (have < limit) {
    const ssize_t n =
        ::pread(fd, bytes.data() + have, limit - have, offset + static_cast<off_t>(have));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
  return true;
}

// A file without any write permission is write-protected, also for root, whom the system would
// let write it anyway: the user protected it on purpose.
bool writeProtected(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The line appended at the end of the file: a file cut off in the middle of its last line (by
// hand) gets that line ended first, so the new result stands on a line of its own.
ResultsWriteError appendLine(int fd, off_t size, bool endsInLineEnd, std::string_view line) {
  std::string bytes;
  if (size == 0) {
    bytes.append(kResultsHeader).push_back('\n');
  } else if (!endsInLineEnd) {
    bytes.push_back('\n');
  }
  bytes.append(line).push_back('\n');
  int err = 0;
  if (!writeAll(fd, bytes)) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // Half a line would be a damaged line for ever: what a failed append wrote is cut off again.
  if (err != 0 && ::ftruncate(fd, size) != 0) {
    // Then the next reading skips the cut line and counts it, as any damaged line.
  }
  return errorOf(err);
}

// The file's new content, whole, written beside it and renamed over it: the old file stays as
// it was until the new one is complete on disk.
ResultsWriteError replaceWhole(const std::filesystem::path& file, const struct stat& old,
                               std::string_view bytes) {
  const std::filesystem::path temp = file.parent_path() / ("." + file.filename().string() + "-" +
                                                           std::to_string(::getpid()) + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errorOf(errno);
  int err = 0;
  if (::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  // The new file keeps the old one's owner (a test taken as root must not hand the user's file to
  // root); only root can give a file away, and for anyone else it is theirs already.
  if (err == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Someone else's file in one's own folder becomes one's own: still a complete file.
  }
  if (err == 0 && !writeAll(fd, bytes)) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  return errorOf(err);
}

// The lines of a file, each without its line end.
std::vector<std::string_view> linesOf(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    lines.push_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view withoutCr(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view withoutBom(std::string_view line) {
  if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  return line;
}

bool isHeader(std::string_view line) {
  return withoutCr(withoutBom(line)) == kResultsHeader;
}

bool isBlank(std::string_view line) {
  return withoutCr(line).find_first_not_of(" \t") == std::string_view::npos;
}

// The file rewritten with the new line and only the newest `keep` results: its header, the lines
// that are no results in their places, the results that stay in theirs. `isResult` says which
// lines are results.
std::string keptNewest(const std::vector<std::string_view>& lines,
                       const std::vector<bool>& isResult, std::size_t results, std::size_t keep,
                       std::string_view line) {
  std::size_t drop = results + 1 > keep ? results + 1 - keep : 0;
  std::string bytes(kResultsHeader);
  bytes.push_back('\n');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    if (isHeader(l) || isBlank(l)) continue;
    if (isResult[i] && drop > 0) {
      --drop;
      continue;
    }
    bytes.append(l).push_back('\n');
  }
  // keep == 0 would keep nothing, not even the new result: it is kept all the same.
  if (drop == 0) bytes.append(line).push_back('\n');
  return bytes;
}

// The display width of UTF-8 text: one column per character.
std::size_t columnsOf(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string hertz(const std::optional<Number>& v) {
  if (!v || !std::isfinite(*v)) return {};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.0f Hz", std::nearbyint(static_cast<double>(*v)));
  return buf;
}

}  // namespace

std::string_view earName(ResultEar ear) {
  switch (ear) {
    case ResultEar::Left:
      return "links";
    case ResultEar::Right:
      return "rechts";
    case ResultEar::Both:
      break;
  }
  return "beide";
}

std::string_view outcomeName(TestOutcome outcome) {
  switch (outcome) {
    case TestOutcome::SpreadTooLarge:
      return "Streuung zu groß";
    case TestOutcome::MissedTone:
      return "3000 Hz nicht erfasst";
    case TestOutcome::Evaluated:
      break;
  }
  return "ausgewertet";
}

std::string germanNumber(Number v) {
  if (!std::isfinite(v)) return {};
  // printf rounds correctly, so the first number of decimals that reads back as v gives the
  // nearest such text. 60 decimals reach below the smallest float.
  char buf[128];
  int n = 0;
  for (int decimals = 0; decimals <= 60; ++decimals) {
    n = std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    // Whatever the C library's locale, the point is the separator fast_float reads.
    std::replace(buf, buf + n, ',', '.');
    float back = 0;
    fast_float::from_chars(buf, buf + n, back, fast_float::chars_format::fixed);
    if (back == v) break;
  }
  std::string text(buf, static_cast<std::size_t>(n));
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::optional<Number> readGermanNumber(std::string_view text) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  std::size_t digits = 0;
  std::string plain(text.substr(0, i));
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) plain.push_back(text[i]);
  if (i < text.size() && text[i] == ',') {
    plain.push_back('.');
    for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits) plain.push_back(text[i]);
  }
  if (i != text.size() || digits == 0) return std::nullopt;
  float v = 0;
  const auto r = fast_float::from_chars(plain.data(), plain.data() + plain.size(), v,
                                        fast_float::chars_format::fixed);
  // Beyond the largest float is no value a host wrote.
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string localTimestamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return timestamp(local, local.tm_gmtoff);
}

std::string virtualTimestamp(Time t) {
  const std::time_t seconds = kVirtualEpoch + static_cast<std::time_t>(t / kTimePerSecond);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return timestamp(utc, 0);
}

bool isTimestamp(std::string_view s) {
  // 2026-12-25T14:03:27+01:00
  return s.size() == 25 && digitsAt(s, 0, 4) && s[4] == '-' && digitsAt(s, 5, 2) && s[7] == '-' &&
         digitsAt(s, 8, 2) && s[10] == 'T' && digitsAt(s, 11, 2) && s[13] == ':' &&
         digitsAt(s, 14, 2) && s[16] == ':' && digitsAt(s, 17, 2) &&
         (s[19] == '+' || s[19] == '-') && digitsAt(s, 20, 2) && s[22] == ':' && digitsAt(s, 23, 2);
}

std::string resultLine(const KeptResult& r) {
  const TestResult& t = r.test;
  std::string line = r.time;
  auto field = [&line](std::string_view text) {
    line.push_back(';');
    line.append(text);
  };
  field(earName(r.ear));
  field(outcomeName(t.outcome));
  field(optionalNumber(t.meanHz));
  for (int pass = 0; pass < 5; ++pass)
    field(pass < t.passesRecorded ? germanNumber(t.passHz[pass]) : std::string());
  field(optionalNumber(t.deviationHz));
  field(germanNumber(t.toleranceHz));
  field(germanNumber(t.parameterOne));
  field(germanNumber(t.parameterTwo));
  // A text of ours never holds the separator or a line end; one that did would split the line.
  std::string band = t.ageBand;
  std::replace_if(
      band.begin(), band.end(), [](char c) { return c == ';' || c == '\n' || c == '\r'; }, ',');
  field(band);
  return line;
}

std::optional<KeptResult> readResultLine(std::string_view line) {
  const std::vector<std::string_view> raw = splitFields(withoutCr(line));
  if (raw.size() != kFields) return std::nullopt;
  std::vector<std::string_view> f;
  for (std::string_view field : raw) f.push_back(unquoted(field));

  KeptResult r;
  if (!isTimestamp(f[0])) return std::nullopt;
  r.time = f[0];
  if (f[1] == "beide") {
    r.ear = ResultEar::Both;
  } else if (f[1] == "links") {
    r.ear = ResultEar::Left;
  } else if (f[1] == "rechts") {
    r.ear = ResultEar::Right;
  } else {
    return std::nullopt;
  }
  TestResult& t = r.test;
  if (f[2] == outcomeName(TestOutcome::Evaluated)) {
    t.outcome = TestOutcome::Evaluated;
  } else if (f[2] == outcomeName(TestOutcome::SpreadTooLarge)) {
    t.outcome = TestOutcome::SpreadTooLarge;
  } else if (f[2] == outcomeName(TestOutcome::MissedTone)) {
    t.outcome = TestOutcome::MissedTone;
  } else {
    return std::nullopt;
  }
  if (!readOptional(f[3], t.meanHz)) return std::nullopt;
  // The passes that recorded a frequency come first; the missed one and those after it are empty.
  bool ended = false;
  for (int pass = 0; pass < 5; ++pass) {
    std::optional<Number> hz;
    if (!readOptional(f[4 + pass], hz)) return std::nullopt;
    if (hz && ended) return std::nullopt;
    if (!hz) {
      ended = true;
      continue;
    }
    t.passHz[pass] = *hz;
    t.passesRecorded = pass + 1;
  }
  if (!readOptional(f[9], t.deviationHz)) return std::nullopt;
  std::optional<Number> tolerance, one, two;
  if (!readOptional(f[10], tolerance) || !readOptional(f[11], one) || !readOptional(f[12], two) ||
      !tolerance || !one || !two)
    return std::nullopt;
  t.toleranceHz = *tolerance;
  t.parameterOne = *one;
  t.parameterTwo = *two;
  t.ageBand = f[13];
  // What each outcome has: an evaluated test its mean and five passes, a rejected one its five
  // passes and spread, a missed tone neither mean nor spread and fewer than five passes.
  const bool evaluated = t.outcome != TestOutcome::MissedTone;
  if (t.meanHz.has_value() != (t.outcome == TestOutcome::Evaluated)) return std::nullopt;
  if (t.deviationHz.has_value() != evaluated) return std::nullopt;
  if (evaluated != (t.passesRecorded == 5)) return std::nullopt;
  return r;
}

ResultsTable readResultsTable(std::string_view bytes, bool tail) {
  ResultsTable table;
  table.onlyTail = tail;
  if (tail) {
    // The cut line at the start is no line of the file's.
    const std::size_t end = bytes.find('\n');
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
  }
  for (std::string_view line : linesOf(bytes)) {
    if (isHeader(line) || isBlank(line)) continue;
    if (std::optional<KeptResult> r = readResultLine(line)) {
      table.results.push_back(std::move(*r));
    } else {
      ++table.unreadable;
    }
  }
  return table;
}

std::string_view resultsWriteMessage(ResultsWriteError error) {
  switch (error) {
    case ResultsWriteError::None:
      return {};
    case ResultsWriteError::WriteProtected:
      return "Ergebnis nicht gespeichert: Datei schreibgeschützt";
    case ResultsWriteError::DiskFull:
      return "Ergebnis nicht gespeichert: Datenträger voll";
    case ResultsWriteError::Failed:
      break;
  }
  return "Ergebnis nicht gespeichert: Schreibfehler";
}

ResultsWriteError appendResult(const std::filesystem::path& file, const KeptResult& result,
                               std::size_t keep) {
  const std::string line = resultLine(result);
  // A results file that is a link stays one: the file it leads to is the one kept.
  std::error_code ec;
  std::filesystem::path target = file;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
    const std::filesystem::path real = std::filesystem::canonical(file, ec);
    if (!ec) target = real;
  }
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return errorOf(errno);
  if (exists && !S_ISREG(st.st_mode)) return ResultsWriteError::Failed;
  if (exists && writeProtected(st)) return ResultsWriteError::WriteProtected;

  const int fd = ::open(target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errorOf(errno);
  ResultsWriteError outcome = ResultsWriteError::None;
  if (::fstat(fd, &st) != 0) {
    outcome = errorOf(errno);
  } else if (st.st_size > static_cast<off_t>(kResultsReadLimit)) {
    // Not a file of ours as it stands: looked at only at its end, never rewritten.
    std::string last;
    if (!readFrom(fd, st.st_size - 1, 1, last)) {
      outcome = errorOf(errno);
    } else {
      outcome = appendLine(fd, st.st_size, last == "\n", line);
    }
  } else {
    std::string bytes;
    if (!readFrom(fd, 0, static_cast<std::size_t>(st.st_size), bytes)) {
      outcome = errorOf(errno);
    } else {
      const std::vector<std::string_view> lines = linesOf(bytes);
      // Only a file with enough lines can hold too many results: the others are not parsed.
      std::size_t results = 0;
      for (std::string_view l : lines)
        if (!isHeader(l) && !isBlank(l)) ++results;
      std::vector<bool> isResult;
      if (results + 1 > keep) {
        results = 0;
        for (std::string_view l : lines) {
          isResult.push_back(!isHeader(l) && readResultLine(l).has_value());
          if (isResult.back()) ++results;
        }
      }
      if (results + 1 > keep) {
        outcome = replaceWhole(target, st, keptNewest(lines, isResult, results, keep, line));
      } else {
        outcome = appendLine(fd, st.st_size, bytes.empty() || bytes.back() == '\n', line);
      }
    }
  }
  ::close(fd);
  return outcome;
}

bool loadResultsFile(const std::filesystem::path& file, ResultsTable& table, std::string& error) {
  table = ResultsTable{};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string bytes;
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && S_ISDIR(st.st_mode)) {
    error = std::strerror(EISDIR);
    ok = false;
  }
  const bool tail = ok && st.st_size > static_cast<off_t>(kResultsReadLimit);
  // The last mebibyte of a longer file, and the byte before it, which says whether the first
  // line in it starts there.
  const off_t from = tail ? st.st_size - static_cast<off_t>(kResultsReadLimit) - 1 : 0;
  if (ok && !readFrom(fd, from, tail ? kResultsReadLimit + 1 : static_cast<std::size_t>(st.st_size),
                      bytes)) {
    error = std::strerror(errno);
    ok = false;
  }
  ::close(fd);
  if (ok) table = readResultsTable(bytes, tail);
  return ok;
}

std::string formatResultsTable(const ResultsTable& table) {
  const std::vector<std::string> heads = {"Zeitpunkt",  "Ohr",        "Ergebnis",
                                          "Mittelwert", "Abweichung", "Altersband"};
  std::vector<std::vector<std::string>> rows;
  for (const KeptResult& r : table.results) {
    rows.push_back({r.time, std::string(earName(r.ear)), std::string(outcomeName(r.test.outcome)),
                    hertz(r.test.meanHz), hertz(r.test.deviationHz), r.test.ageBand});
  }
  std::string out;
  if (rows.empty()) {
    out = "Noch keine Ergebnisse.\n";
  } else {
    std::vector<std::size_t> width(heads.size());
    for (std::size_t c = 0; c < heads.size(); ++c) width[c] = columnsOf(heads[c]);
    for (const auto& row : rows)
      for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], columnsOf(row[c]));
    auto print = [&](const std::vector<std::string>& row) {
      std::string line;
      for (std::size_t c = 0; c < row.size(); ++c) {
        line += row[c];
        if (c + 1 < row.size()) line += std::string(width[c] - columnsOf(row[c]) + 2, ' ');
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + '\n';
    };
    print(heads);
    for (const auto& row : rows) print(row);
  }
  if (table.onlyTail) out += "Die Datei ist länger als 1 MiB: gelesen wurde nur ihr letztes MiB.\n";
  if (table.unreadable == 1) out += "1 Zeile war kein lesbares Ergebnis und wurde übersprungen.\n";
  if (table.unreadable > 1)
    out += std::to_string(table.unreadable) +
           " Zeilen waren keine lesbaren Ergebnisse und wurden übersprungen.\n";
  return out;
}

}  // namespace tonalvia::media
