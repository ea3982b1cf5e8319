// The start screen, the main menu and the start-up messages as the replay tool shows them.
#include <gtest/gtest.h>

#include <string>

#include "support/machine.h"
#include "support/test_support.h"

namespace tonalvia::test {
namespace {

// Non-background pixels in a rectangle of a shot (inclusive).
int drawn(const Shot& s, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += s.at(x, y) != 0;
  return n;
}

// The program's own end line: "program ended at T s".
double endedAt(const ReplayRun& run) {
  const std::string prefix = "program ended at ";
  const std::size_t at = run.out.find(prefix);
  if (at == std::string::npos) return -1;
  return std::stod(run.out.substr(at + prefix.size()));
}

TEST(StartScreen, MatchesTheReviewedPicture) {
  const ReplayRun run = runReplay("shot start.png\nwait 0.1\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(matchesPicture(run.file("start.png"), fixture("core", "start_screen.png")));
  const Shot s = readShot(run.file("start.png"));
  // Light grey background (palette index 0 shows display colour 7), embossed lines only.
  EXPECT_EQ(s.palette[0], (std::array<std::uint8_t, 3>{0xAA, 0xAA, 0xAA}));
  // Each line's capitals reach 15 units above its baseline: 30 pixels at scale 8, 60 at 16.
  EXPECT_GT(drawn(s, 0, 70, 639, 70), 0);
  EXPECT_EQ(drawn(s, 0, 0, 639, 69), 0);
  EXPECT_GT(drawn(s, 0, 170, 639, 170), 0);
  EXPECT_EQ(drawn(s, 0, 101, 639, 169), 0);
  EXPECT_GT(drawn(s, 0, 270, 639, 270), 0);
  // Above that only the umlaut dots of line 2's Ö and Ä, 17 units high.
  EXPECT_GT(drawn(s, 0, 266, 639, 266), 0);
  EXPECT_EQ(drawn(s, 0, 231, 639, 265), 0);
}

TEST(StartScreen, FirstDonorLineIsClippedAtTheRightEdge) {
  const ReplayRun run =
      runReplay("shot start.png\nwait 0.1\n", settingsFile("Hoerakustik Tonalvia", "zwei"));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Shot s = readShot(run.file("start.png"));
  // Thirteen letters of 48 pixels from x = 10, the fourteenth cut off by the edge.
  EXPECT_GT(drawn(s, 630, 170, 639, 230), 0);
  // Nothing wraps onto the next lines' places.
  EXPECT_EQ(drawn(s, 0, 231, 639, 269), 0);
  EXPECT_EQ(drawn(s, 110, 270, 639, 300), 0) << "line 2 is just the four letters of 'zwei'";
}

TEST(StartScreen, EmptyDonorLinesLeaveOnlyTheGreeting) {
  const ReplayRun run = runReplay("shot start.png\nwait 0.1\n", settingsFile(""));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Shot s = readShot(run.file("start.png"));
  EXPECT_GT(drawn(s, 85, 70, 561, 100), 0);
  // Only the start pixels of the four empty lines were set, to the background colour.
  EXPECT_EQ(drawn(s, 0, 101, 639, 479), 0);
}

TEST(FirstMainMenu, MatchesTheReviewedPicture) {
  const ReplayRun run = runReplay("wait 4.1\nshot menu.png\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(matchesPicture(run.file("menu.png"), fixture("core", "main_menu.png")));
  const Shot s = readShot(run.file("menu.png"));
  // The cursor at (311, 235): its white square from (312, 236) to (332, 256) over the
  // background, the red one a pixel inside, and the panel's dark bottom edge at y = 250 seen
  // through both.
  EXPECT_EQ(s.at(312, 236), 15);
  EXPECT_EQ(s.at(332, 245), 12);
  EXPECT_EQ(s.at(320, 256), 12);
  EXPECT_EQ(s.at(312, 250), 15 ^ 8);
  EXPECT_EQ(s.at(311, 250), 8);
  EXPECT_EQ(s.at(333, 245), 0);
}

// The menu cursor's image as start-up captures it: a white square outline one pixel inside the
// 23 x 23 image, and a red outline one pixel further in drawn over its upper and left parts.
std::uint8_t cursorPixel(int i, int j) {
  const auto onOutline = [&](int lo, int hi) {
    return i >= lo && i <= hi && j >= lo && j <= hi && (i == lo || i == hi || j == lo || j == hi);
  };
  if (onOutline(2, 21)) return 12;
  if (onOutline(1, 21)) return 15;
  return 0;
}

// The first main menu with its cursor moved from (311, 235) to (x, y).
Shot menuWithCursorAt(int x, int y) {
  Shot s = readShot(fixture("core", "main_menu.png"));
  for (const auto& [cx, cy] : {std::pair{311, 235}, std::pair{x, y}})
    for (int j = 0; j < 23; ++j)
      for (int i = 0; i < 23; ++i)
        s.pixels[static_cast<std::size_t>(cy + j) * 640 + (cx + i)] ^= cursorPixel(i, j);
  return s;
}

std::string repeat(int n, std::string_view key) {
  std::string out;
  for (int i = 0; i < n; ++i) (out += key) += ' ';
  return out;
}

struct CursorCase {
  const char* name;
  std::string keys;
  int x, y;  // the cursor's top-left corner afterwards
};
void PrintTo(const CursorCase& c, std::ostream* os) {
  *os << c.name;
}
class CursorMoves : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorMoves, LeaveTheMenuAsItWasWithTheCursorWhereItStops) {
  const CursorCase& c = GetParam();
  const ReplayRun run = runReplay("wait 4.1\nkey " + c.keys + "\nwait 0.1\nshot cursor.png\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Shot cursor = readShot(run.file("cursor.png"));
  EXPECT_TRUE(samePicture(cursor, menuWithCursorAt(c.x, c.y)))
      << differences(cursor, menuWithCursorAt(c.x, c.y));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, CursorMoves,
    testing::Values(
        CursorCase{"right_edge", repeat(20, "RIGHT"), 615, 235},
        CursorCase{"top_edge", repeat(15, "UP"), 311, 11},
        CursorCase{"left_edge", repeat(25, "LEFT"), 7, 235},
        CursorCase{"bottom_edge", repeat(20, "DOWN"), 311, 443},
        CursorCase{"lower_right_corner", repeat(20, "RIGHT") + repeat(20, "DOWN"), 615, 443},
        CursorCase{"into_the_first_digit_box", repeat(6, "LEFT") + "UP", 215, 219},
        CursorCase{"enter_off_the_rows_does_nothing", "ENTER ESC a 5 0 ENTER", 311, 235}),
    [](const testing::TestParamInfo<CursorCase>& tp) { return std::string(tp.param.name); });

TEST(FirstMainMenu, EnterOnTheLastRowEndsTheProgram) {
  const ReplayRun run = runReplay("wait 4.1\nkey " + repeat(11, "DOWN") + "ENTER\nwait 1\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NEAR(endedAt(run), 4.1, 0.01) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(FirstMainMenu, EnterOnTheFirstRowLeavesTheMenu) {
  const ReplayRun run = runReplay("wait 4.1\nkey UP ENTER\nwait 0.5\nshot after.png\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Shot after = readShot(run.file("after.png"));
  const Shot menu = menuWithCursorAt(311, 219);
  int differing = 0;
  for (std::size_t i = 0; i < after.pixels.size(); ++i)
    differing += after.pixels[i] != menu.pixels[i];
  EXPECT_GT(differing, 10000) << "the hearing test's screen replaced the menu";
}

// Keys typed while the start screen stands wait in the buffer and act as soon as the menu polls.
TEST(StartScreen, KeysTypedMeanwhileActAtOnce) {
  const ReplayRun nine = runReplay("wait 1\nkey 9\nwait 5\n");
  EXPECT_EQ(nine.exitStatus, 0);
  // 4 seconds are 73 ticks of 1/18.2 s, 4.0096 s.
  EXPECT_NEAR(endedAt(nine), 4.010, 0.002) << nine.out;

  const ReplayRun up = runReplay("wait 1\nkey UP UP\nwait 3.1\nshot menu.png\n");
  ASSERT_EQ(up.exitStatus, 0);
  const Shot menu = readShot(up.file("menu.png"));
  EXPECT_TRUE(samePicture(menu, menuWithCursorAt(311, 203)))
      << differences(menu, menuWithCursorAt(311, 203));
}

struct FileCase {
  const char* name;
  std::optional<std::string> file;
  std::vector<std::string> err;
  int beeps;
};
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}
class RefusedFiles : public testing::TestWithParam<FileCase> {};

TEST_P(RefusedFiles, EndWithTheirMessagesAndStatus1) {
  const FileCase& c = GetParam();
  const ReplayRun run = runReplay("tones tones.txt\nfinal end.png\nwait 5\n", c.file);
  EXPECT_EQ(run.exitStatus, 1);
  std::string expected;
  for (const std::string& line : c.err) expected += line + "\n";
  EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
  const std::string tones = readFile(run.file("tones.txt"));
  int beeps = 0;
  for (std::size_t at = tones.find(" beep"); at != std::string::npos;
       at = tones.find(" beep", at + 1))
    ++beeps;
  EXPECT_EQ(beeps, c.beeps) << tones;
  // All on the black screen of the fresh graphics mode, before any colour was set.
  const Shot end = readShot(run.file("end.png"));
  EXPECT_EQ(end.palette[0], (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_GT(drawn(end, 0, 0, 639, 31), 0);
  EXPECT_EQ(drawn(end, 0, 64, 639, 479), 0);
}

const std::string kHint1 = "Fehler:  Möglicherweise fehlt Datei Tonalvia.dat";
const std::string kHint2 = "         Bitte Tonalvia.txt lesen.";

INSTANTIATE_TEST_SUITE_P(
    StartUp, RefusedFiles,
    testing::Values(
        FileCase{"missing", std::nullopt, {kHint1, kHint2, "", "Error 53 at pgm-ctr: 7"}, 0},
        FileCase{"short", "1,2,3\r\n", {kHint1, kHint2, "", "Error 55 at pgm-ctr: 7"}, 0},
        FileCase{"inconsistent",
                 "9.99999977648258E-3,1,6,700,14,11,12,8,\"a\",\"b\",\"c\",\"d\"\r\n",
                 {"Datei tonalvia.dat fehlerhaft.", "Programm wird abgebrochen."},
                 2}),
    [](const testing::TestParamInfo<FileCase>& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace tonalvia::test
