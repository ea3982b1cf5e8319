// Settings files far too long: only the first mebibyte is read, so the start screen comes at once
// and memory stays small. A file whose fields end early (the delivered file with gigabytes after
// it) loads; fields that run past the first mebibyte make the file refused as a damaged one.
// Before, the whole file was read into memory: 4 GB took seconds and gigabytes, and under a
// memory limit the program died of it.
#include <gtest/gtest.h>

#include <functional>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

// Far below the gigabytes the old reading needed, far above what a run needs (some 20 MB).
constexpr int kMemoryLimitKiB = 128 * 1024;

struct LongFile {
  const char* name;
  std::function<void(const fs::path& file)> make;
  bool loads;
};
void PrintTo(const LongFile& c, std::ostream* os) {
  *os << c.name;
}

constexpr std::uintmax_t kFourGigabytes = std::uintmax_t{4} << 30;

// Sparse: the gigabytes take no room on the disk.
void growTo(const fs::path& file, std::uintmax_t size) {
  fs::resize_file(file, size);
}

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// The delivered colours and a fourth donor line just so long that the file, ending in `end`
// instead of the usual line end, is `size` bytes long.
std::string fileOfSize(std::size_t size, const std::string& end) {
  const std::string line(262000, 'D');
  auto file = [&](std::size_t last) {
    std::string bytes = settingsFile(line, line, line, std::string(last, 'D'));
    bytes.resize(bytes.size() - 2);  // the usual CR LF
    return bytes + end;
  };
  // Each byte more in the line is one more in the file, unless the check value gains a digit:
  // a second step corrects for that.
  std::size_t last = size - file(0).size();
  last -= file(last).size() - size;
  std::string bytes = file(last);
  EXPECT_EQ(bytes.size(), size);
  return bytes;
}

const LongFile kLongFiles[] = {
    {"DeliveredWithFourGigabytesOfZerosAfter",
     [](const fs::path& f) {
       writeFile(f, deliveredSettings());
       growTo(f, kFourGigabytes);
     },
     true},
    {"FourGigabytesOfZeros",
     [](const fs::path& f) {
       writeFile(f, "");
       growTo(f, kFourGigabytes);
     },
     false},
    {"SixteenMegabyteDonorLine",
     [](const fs::path& f) { writeFile(f, settingsFile(std::string(16 << 20, 'D'), "", "", "")); },
     false},
    // Right check value, fields a few hundred bytes past the mebibyte.
    {"FieldsJustPastTheFirstMebibyte",
     [](const fs::path& f) {
       const std::string line(262300, 'D');
       writeFile(f, settingsFile(line, line, line, line));
     },
     false},
    {"FieldsJustWithinTheFirstMebibyte",
     [](const fs::path& f) {
       const std::string line(262000, 'D');
       writeFile(f, settingsFile(line, line, line, line) + std::string(1 << 20, 'x'));
     },
     true},
    // Every field ends inside the first mebibyte; only what follows the last one lies past it.
    {"OnlyTheFinalLineFeedPastTheFirstMebibyte",
     [](const fs::path& f) { writeFile(f, fileOfSize(kMebibyte + 1, "\r\n")); }, true},
    {"OnlyTheByteAfterTheClosingQuotePastTheFirstMebibyte",
     [](const fs::path& f) { writeFile(f, fileOfSize(kMebibyte + 1, "\n")); }, true},
    // The closing quote of the last donor line is the first byte past it.
    {"ClosingQuotePastTheFirstMebibyte",
     [](const fs::path& f) { writeFile(f, fileOfSize(kMebibyte + 2, "\n")); }, false},
};

class LongFiles : public ::testing::TestWithParam<LongFile> {};

TEST_P(LongFiles, LoadOrAreRefusedAtOnceWithLittleMemory) {
  const LongFile& c = GetParam();
  const fs::path dir = makeTempDir("long-file");
  c.make(dir / "Tonalvia.dat");
  writeFile(dir / "script.txt", "wait 4.5\nshot menu.png\n");
  // AddressSanitizer reserves terabytes of address space: no limit on it there.
  const std::string limit =
      kAddressSanitizer ? "" : "ulimit -v " + std::to_string(kMemoryLimitKiB) + "\n";
  const ProcessResult run =
      runProcess({"/bin/sh", "-c", limit + "exec \"$0\" script.txt", replayTool().string()}, dir,
                 std::chrono::seconds(120));
  ASSERT_FALSE(run.timedOut);
  if (c.loads) {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readShot(dir / "menu.png").at(55, 50), 14) << "not in the main menu";
  } else {
    // As a file whose check value is wrong: the two beeps, the two lines, status 1.
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.out, "program ended at 0.879 s\n");
    EXPECT_EQ(run.err.substr(0, kInconsistent1.size() + kInconsistent2.size() + 2),
              kInconsistent1 + "\n" + kInconsistent2 + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(StartUp, LongFiles, ::testing::ValuesIn(kLongFiles),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace tonalvia::test
