// Saves onto a full disk, end to end: a small tmpfs of the test's own (in a mount namespace) holds
// the old settings file. When the new file runs out of room half-way (a file of long donor lines,
// with less space left than it needs), the program shows the write-protection message for three
// seconds and goes back to the main menu; the old file stays byte for byte, nothing of the attempt
// is left on the disk, and the next start loads the old file. (Read-only files and folders are the
// settings tests' FailingSave cases; a disk with no inode left for the new file is written in
// place, a SaveInPlace case.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

struct FullDisk {
  const char* name;
  const char* mount;  // options of the tmpfs
  const char* fill;   // shell steps that take the room, in the folder $D
  std::size_t donorLineLength;
};
void PrintTo(const FullDisk& c, std::ostream* os) {
  *os << c.name;
}

const FullDisk kFullDisks[] = {
    // Some 40 KB of file; two pages stay free, a quarter of what the new file needs.
    {"RoomRunsOutHalfWay", "size=64k",
     "dd if=/dev/zero of=\"$D/filler\" bs=4096 2>/dev/null || true\n"
     "truncate -s -8192 \"$D/filler\"\n",
     10000},
};

// Into the settings menu, out with 9: the save. The message shows 0.5 s after it and still 2.9 s
// after; at 3.5 s the main menu is back.
constexpr const char* kSaveScript =
    "wait 4.5\nkey 4\nwait 0.3\nkey 9\nwait 0.5\nshot $O/message.png\nwait 2.4\n"
    "shot $O/message-late.png\nwait 0.6\nshot $O/menu.png\n";
constexpr const char* kStartScript = "wait 4.5\nshot $O/next.png\n";

std::string withFolder(std::string s, const fs::path& dir) {
  for (std::size_t at; (at = s.find("$O")) != std::string::npos;) s.replace(at, 2, dir.string());
  return s;
}

// Columns of text row `row` (1-based) that hold any ink.
std::vector<int> inkedColumns(const Shot& s, int row) {
  std::vector<int> columns;
  for (int col = 1; col <= 80; ++col) {
    bool ink = false;
    for (int y = (row - 1) * 16; y < row * 16 && !ink; ++y)
      for (int x = (col - 1) * 8; x < col * 8 && !ink; ++x) ink = s.at(x, y) != 0;
    if (ink) columns.push_back(col);
  }
  return columns;
}

class FullDisks : public ::testing::TestWithParam<FullDisk> {};

TEST_P(FullDisks, ShowTheMessageAndKeepTheOldFile) {
  const FullDisk& c = GetParam();
  const fs::path o = makeTempDir("full-disk");
  const std::string line(c.donorLineLength, 'D');
  const std::string settings = settingsFile(line, line, line, line);
  writeFile(o / "settings.dat", settings);
  writeFile(o / "save.txt", withFolder(kSaveScript, o));
  writeFile(o / "start.txt", withFolder(kStartScript, o));
  const std::string body = std::string("set -e\nO=\"$1\"; REPLAY=\"$2\"; D=\"$O/disk\"\n") +
                           "mkdir \"$D\"\nmount -t tmpfs -o " + c.mount + " tmpfs \"$D\"\n" +
                           "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\n" + c.fill +
                           "cd \"$D\"\nset +e\n"
                           "\"$REPLAY\" \"$O/save.txt\" >\"$O/save.out\" 2>\"$O/save.err\"\n"
                           "echo $? >\"$O/save.status\"\n"
                           "ls -A \"$D\" >\"$O/left\"\ncp \"$D/Tonalvia.dat\" \"$O/after\"\n"
                           "\"$REPLAY\" \"$O/start.txt\" >\"$O/start.out\" 2>\"$O/start.err\"\n"
                           "echo $? >\"$O/start.status\"\n";
  std::string skip;
  const std::optional<ProcessResult> run = runInMountNamespace(body, o, skip);
  if (!run) GTEST_SKIP() << skip;
  if (run->exitStatus != 0) GTEST_SKIP() << "no tmpfs could be set up here: " << run->err;

  EXPECT_EQ(readFile(o / "save.status"), "0\n") << readFile(o / "save.err");
  EXPECT_EQ(readFile(o / "save.err"), "") << "a failure report";
  EXPECT_EQ(readFile(o / "after"), settings) << "the old file was changed";
  const std::string left = c.fill[0] == '\0' ? "Tonalvia.dat\n" : "Tonalvia.dat\nfiller\n";
  EXPECT_EQ(readFile(o / "left"), left) << "something of the attempt was left on the disk";

  // "Fehler:" in row 9 and the 50 characters of the second line in row 10, both from column 10;
  // nothing anywhere else; for three seconds.
  const Shot message = readShot(o / "message.png");
  for (int row = 1; row <= 30; ++row) {
    const std::vector<int> ink = inkedColumns(message, row);
    if (row == 9) {
      ASSERT_FALSE(ink.empty());
      EXPECT_EQ(ink.front(), 10);
      EXPECT_EQ(ink.back(), 16);  // the colon of "Fehler:"
    } else if (row == 10) {
      ASSERT_FALSE(ink.empty());
      EXPECT_EQ(ink.front(), 10);
      EXPECT_EQ(ink.back(), 59);  // the full stop after "schreibgeschützt"
    } else {
      EXPECT_TRUE(ink.empty()) << "ink in row " << row;
    }
  }
  EXPECT_EQ(readShot(o / "message-late.png").pixels, message.pixels);
  EXPECT_EQ(readShot(o / "menu.png").at(55, 50), 14) << "not back in the main menu";

  // The next start finds the old file and reaches the main menu.
  EXPECT_EQ(readFile(o / "start.status"), "0\n") << readFile(o / "start.err");
  EXPECT_EQ(readFile(o / "start.err"), "");
  EXPECT_EQ(readShot(o / "next.png").at(55, 50), 14);
}

INSTANTIATE_TEST_SUITE_P(Saving, FullDisks, ::testing::ValuesIn(kFullDisks),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A save killed between writing its new file and renaming it leaves that file, hidden, beside
// the settings file. The next save removes those of processes that no longer run, and nothing
// else: not the file of a save under way elsewhere, not another user's, not a name of another
// form. Before, they stayed for ever.
TEST(LeftTemporaries, OnlyThoseOfEndedSavesOfThisUserAreRemoved) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string ended = std::to_string(child);         // no longer runs
  const std::string running = std::to_string(::getpid());  // this test: runs

  struct Left {
    std::string name;
    bool removed;
    bool folder = false;
    bool othersFile = false;
  };
  std::vector<Left> left = {
      {".Tonalvia-" + ended + "-0.tmp", true},    {".Tonalvia-" + ended + "-17.tmp", true},
      {".Tonalvia-" + running + "-0.tmp", false}, {".Tonalvia-" + ended + "-0.tmp.bak", false},
      {".Tonalvia-" + ended + ".tmp", false},     {".Tonalvia-x" + ended + "-0.tmp", false},
      {"Tonalvia-" + ended + "-0.tmp", false},    {".Tonalvia-" + ended + "-1.tmp", false, true},
  };
  if (isRoot()) left.push_back({".Tonalvia-" + ended + "-2.tmp", false, false, true});

  const fs::path dir = makeTempDir("left-temporaries");
  writeFile(dir / "Tonalvia.dat", deliveredSettings());
  for (const Left& l : left) {
    if (l.folder) {
      fs::create_directory(dir / l.name);
    } else {
      writeFile(dir / l.name, "half a save");
    }
    if (l.othersFile) {
      ASSERT_EQ(::chown((dir / l.name).c_str(), 65534, 65534), 0);
    }
  }
  const ReplayRun run = runReplayIn(dir, "wait 4.5\nkey 4\nwait 0.3\nkey 9\nwait 1\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const Left& l : left) EXPECT_EQ(fs::exists(dir / l.name), !l.removed) << l.name;
  EXPECT_EQ(readFile(dir / "Tonalvia.dat"), deliveredSettings());
}

}  // namespace
}  // namespace tonalvia::test
