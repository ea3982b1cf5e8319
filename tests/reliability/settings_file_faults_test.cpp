// Bad settings files, end to end through the replay tool: every kind ends the program with the
// message it must show, at once, and leaves the file exactly as it was; the files that are only
// unusual (very long lines) load, and survive a save byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

std::string lines(std::initializer_list<std::string> l) {
  std::string s;
  for (const std::string& line : l) s += line + "\n";
  return s;
}

// The hint of the start-up handler, then the failure report of the second attempt.
std::string report(int code) {
  return lines({kHint1, kHint2, ""}) + "Error " + std::to_string(code) + " at pgm-ctr: ";
}

struct LoadFault {
  const char* name;
  // Puts the file (or what stands in its place) into the folder; returns its bytes, if a file.
  std::function<std::optional<std::string>(const fs::path& dir)> make;
  // What standard error starts with: the screen's text since it was last cleared.
  std::string err;
  bool runAsNobody = false;
};
void PrintTo(const LoadFault& c, std::ostream* os) {
  *os << c.name;
}

std::optional<std::string> put(const fs::path& dir, const std::string& bytes) {
  writeFile(dir / "Tonalvia.dat", bytes);
  return bytes;
}

const std::string kDonorLines = settingsFile("a", "b", "c", "d");

const LoadFault kLoadFaults[] = {
    {"Missing", [](const fs::path&) { return std::nullopt; }, report(53)},
    // Opening fails for want of permission. Root may read any file, so the tool then runs as the
    // unprivileged user nobody.
    {"Unreadable",
     [](const fs::path& dir) {
       auto bytes = put(dir, deliveredSettings());
       ::chmod((dir / "Tonalvia.dat").c_str(), 0);
       return bytes;
     },
     report(70), true},
    {"Directory",
     [](const fs::path& dir) {
       fs::create_directory(dir / "Tonalvia.dat");
       return std::nullopt;
     },
     report(75)},
    // The first attempt runs out of fields with the file still open; the second cannot open it
    // again under the same file number.
    {"Short", [](const fs::path& dir) { return put(dir, kDonorLines.substr(0, 40)); }, report(55)},
    {"EndOfFileMark",
     [](const fs::path& dir) {
       std::string s = kDonorLines;
       s.insert(s.find(",\"a\""), 1, '\x1a');
       return put(dir, s);
     },
     report(55)},
    // The check value is compared exactly: the right count plus one half is wrong. Two beeps of
    // 8 ticks each come before the two lines.
    {"Inconsistent",
     [](const fs::path& dir) {
       std::string s = kDonorLines;
       s.replace(s.find(",4,"), 3, ",4.5,");
       return put(dir, s);
     },
     lines({kInconsistent1, kInconsistent2})},
    // 4 KiB of random bytes (committed, so every run sees the same): the reader takes them as
    // numbers of no value and texts, runs out of fields, and the file is still open.
    {"BinaryGarbage",
     [](const fs::path& dir) { return put(dir, readFile(fixture("reliability", "garbage.dat"))); },
     report(55)},
    // One megabyte of digits in one line: a first number far beyond the 32-bit range.
    {"OneMegabyteOfDigits", [](const fs::path& dir) { return put(dir, std::string(1 << 20, '7')); },
     report(55)},
    // One megabyte of one line that is no number at all: a first field that reads as 0, and then
    // nothing.
    {"OneMegabyteOfLetters",
     [](const fs::path& dir) { return put(dir, std::string(1 << 20, 'x')); }, report(55)},
};

class LoadFaults : public ::testing::TestWithParam<LoadFault> {};

TEST_P(LoadFaults, EndAtOnceWithTheirMessageAndLeaveTheFile) {
  const LoadFault& c = GetParam();
  if (c.runAsNobody && !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "root reads any file, and setpriv is not here to run the tool as nobody";
  // Nobody may not reach the build tree (a clone in a private folder): its folder and its copy of
  // the tool lie under the system's temporary folder.
  const bool asNobody = c.runAsNobody && isRoot();
  const fs::path dir = asNobody ? makeSharedTempDir("load-fault") : makeTempDir("load-fault");
  const std::optional<std::string> before = c.make(dir);
  writeFile(dir / "script.txt", "wait 10\n");
  std::vector<std::string> args = {(asNobody ? replayToolForAnotherUser() : replayTool()).string(),
                                   "script.txt"};
  if (asNobody) {
    args.insert(args.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  const ProcessResult run = runProcess(args, dir, std::chrono::seconds(60));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  // At once: no pause but the beeps (16 ticks) before the refusal of a wrong check value.
  const bool beeps = c.err.rfind(kInconsistent1, 0) == 0;
  EXPECT_EQ(run.out, beeps ? "program ended at 0.879 s\n" : "program ended at 0.000 s\n");
  EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
  if (before) {
    EXPECT_EQ(readFile(dir / "Tonalvia.dat"), *before) << "the file was changed";
  }
  EXPECT_EQ(strayFiles(dir, {"Tonalvia.dat", "script.txt"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(StartUp, LoadFaults, ::testing::ValuesIn(kLoadFaults),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Long lines that are valid data: four donor lines of 10 000 characters, and a fourth donor line
// of almost a mebibyte (fields past the first mebibyte are refused: bounded_reads_test). Both
// start (the start screen clips what does not fit), and leaving the settings
// section writes them back byte for byte.
class LongLines : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongLines, LoadAndSurviveASave) {
  const std::size_t length = GetParam();
  const std::string w(10000, 'W');
  const std::string file = length == 10000 ? settingsFile(w, w, w, w)
                                           : settingsFile("a", "b", "c", std::string(length, 'L'));
  const fs::path dir = makeTempDir("long-lines");
  writeFile(dir / "Tonalvia.dat", file);
  const ProcessResult run =
      runReplayIn(dir, "wait 4.5\nkey 4\nwait 0.5\nkey 9\nwait 0.5\nshot m.png\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "script ended at 5.500 s\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readFile(dir / "Tonalvia.dat"), file);
  // Back in the main menu after the save: its title box.
  EXPECT_EQ(readShot(dir / "m.png").at(55, 50), 14);
}

INSTANTIATE_TEST_SUITE_P(DonorLines, LongLines, ::testing::Values(10000, (1 << 20) - 100),
                         [](const auto& tp) { return "Length" + std::to_string(tp.param); });

}  // namespace
}  // namespace tonalvia::test
