// The window keeps each finished test in Tonalvia-Ergebnisse.csv, under a virtual X display: an
// accepted test and a missed tone, each with the ear it was played to, and a write-protected file
// that the title names while the test shows exactly what it always shows. `tonalvia --results`
// prints the file as a table, without a display.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "core/age_diagram.h"
#include "media/results_file.h"
#include "sections/hearing_test/evaluation.h"
#include "support/test_support.h"
#include "support/window_harness.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Steps of 10 Hz, so that a sweep runs down to the floor in 2.92 s; a tolerance wide enough for
// keys sent on a wall clock.
std::string fastSettings() {
  SettingsFile file;
  file.parameterOne = "10";
  file.sensitivity = "5000";
  file.donorLines[0] = "Test";
  return file.bytes();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  return lines;
}

// Waits until the file holds `count` lines, for at most `timeout`.
bool waitForLines(const fs::path& file, std::size_t count, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (Clock::now() < until) {
    if (fs::exists(file) && linesOf(readFile(file)).size() >= count) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(WindowResults, EachTestIsKeptWithItsEarAndAFileThatRefusesShowsInTheTitle) {
  const std::string settings = fastSettings();
  // The reference pictures: the main menu, the instruction screen, and the missed-tone screen
  // with its menu (a test started from the main menu with no key: its first sweep runs out).
  const ReplayRun replay = runReplay(
      "wait 4.5\nshot menu.png\nkey 1\nwait 0.5\nshot start.png\nkey ENTER\nwait 6\n"
      "shot missed.png\n",
      settings);
  ASSERT_EQ(replay.exitStatus, 0) << replay.err;
  const Shot start = readShot(replay.file("start.png"));

  const fs::path dir = makeTempDir("window-results");
  WindowHarness x;
  std::string skip;
  if (!x.start(dir, 700, 540, skip)) GTEST_SKIP() << skip;
  writeFile(dir / "Tonalvia.dat", settings);
  std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
  if (!std::getenv("LSAN_OPTIONS")) env.push_back("LSAN_OPTIONS=detect_leaks=0");
  std::string error;
  ASSERT_TRUE(x.launch(env, error, {}, {"--ear", "left"})) << error;
  ASSERT_TRUE(x.waitFor(readShot(replay.file("menu.png")), 30s)) << x.programLog();
  ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", "%w"}));
  const fs::path file = dir / "Tonalvia-Ergebnisse.csv";

  // 1, the left ear: each key 1.5 s into its pass's sweep, which begins 2 s after the key before
  // (3 s before the fourth pass).
  ASSERT_TRUE(x.xdotool({"type", "1"}));
  ASSERT_TRUE(x.waitFor(start, 20s)) << x.programLog();
  ASSERT_TRUE(x.xdotool({"key", "Return"}));
  auto at = Clock::now();
  for (const auto wait : {3500ms, 3500ms, 3500ms, 4500ms, 3500ms}) {
    at += wait;
    std::this_thread::sleep_until(at);
    ASSERT_TRUE(x.xdotool({"key", "space"}));
  }
  ASSERT_TRUE(waitForLines(file, 2, 10s)) << x.programLog();

  // 2, the right ear: no key, the first sweep runs down to the floor.
  ASSERT_TRUE(x.xdotool({"key", "ctrl+r"}));
  EXPECT_EQ(x.waitForTitle("Tonalvia — rechtes Ohr — Ton aus", 5s),
            "Tonalvia — rechtes Ohr — Ton aus");
  ASSERT_TRUE(x.xdotool({"type", "1"}));
  ASSERT_TRUE(x.waitFor(start, 20s)) << x.programLog();
  ASSERT_TRUE(x.xdotool({"key", "Return"}));
  ASSERT_TRUE(waitForLines(file, 3, 20s)) << x.programLog();

  const std::string kept = readFile(file);
  const std::vector<std::string> lines = linesOf(kept);
  ASSERT_EQ(lines.size(), 3u) << kept;
  EXPECT_EQ(lines[0], media::kResultsHeader);
  const std::optional<media::KeptResult> accepted = media::readResultLine(lines[1]);
  const std::optional<media::KeptResult> missed = media::readResultLine(lines[2]);
  ASSERT_TRUE(accepted && missed) << kept;
  EXPECT_EQ(accepted->ear, media::ResultEar::Left);
  EXPECT_EQ(missed->ear, media::ResultEar::Right);
  EXPECT_LE(accepted->time, missed->time);

  // The accepted test: five frequencies on the sweep's 10 Hz grid, 1 s or more into it, and the
  // evaluation's mean and deviation of them, with the diagram's band.
  const TestResult& a = accepted->test;
  ASSERT_EQ(a.outcome, TestOutcome::Evaluated) << lines[1];
  ASSERT_EQ(a.passesRecorded, 5);
  for (const Number hz : a.passHz) {
    EXPECT_EQ(std::fmod(20000 - hz, 10.0F), 0) << hz;
    EXPECT_GT(hz, 3000);
    EXPECT_LT(hz, 18000);
  }
  const Evaluation e = evaluateFrequencies(a.passHz, 5000);
  EXPECT_EQ(a.meanHz, std::optional<Number>(e.meanFrequency));
  EXPECT_EQ(a.deviationHz, std::optional<Number>(e.populationDeviation));
  EXPECT_EQ(a.ageBand, ageBandOf(e.meanFrequency));
  EXPECT_EQ(lines[1].substr(25, 19), ";links;ausgewertet;");
  EXPECT_TRUE(lines[1].ends_with(";5000;10;0,01;" + a.ageBand)) << lines[1];

  const TestResult& m = missed->test;
  EXPECT_EQ(m.outcome, TestOutcome::MissedTone);
  EXPECT_EQ(m.passesRecorded, 0);
  EXPECT_EQ(lines[2].substr(25), ";rechts;3000 Hz nicht erfasst;;;;;;;;5000;10;0,01;");

  // 3, both ears, the file write-protected: the title says so for a while, the test ends on its
  // screen as ever, and the file is as it was.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(x.xdotool({"key", "ctrl+b"}));
  EXPECT_EQ(x.waitForTitle("Tonalvia — Ton aus", 5s), "Tonalvia — Ton aus");
  ASSERT_TRUE(x.xdotool({"type", "1"}));
  ASSERT_TRUE(x.waitFor(start, 20s)) << x.programLog();
  ASSERT_TRUE(x.xdotool({"key", "Return"}));
  const std::string refused = "Tonalvia — Ergebnis nicht gespeichert: Datei schreibgeschützt";
  EXPECT_EQ(x.waitForTitle(refused, 20s), refused) << x.programLog();
  EXPECT_TRUE(x.waitFor(readShot(replay.file("missed.png")), 5s)) << x.programLog();
  EXPECT_EQ(x.waitForTitle("Tonalvia — Ton aus", 6s), "Tonalvia — Ton aus");
  EXPECT_EQ(readFile(file), kept);
  EXPECT_NE(x.programLog().find("Tonalvia-Ergebnisse.csv: Ergebnis nicht gespeichert"),
            std::string::npos);

  x.program().signal(SIGTERM);
  EXPECT_EQ(x.program().wait(10s), std::optional<int>(0)) << x.programLog();
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

// --results needs no display and no settings file: the table of the file in the current folder,
// with a note of the lines it skipped.
TEST(ResultsOption, PrintsTheFoldersTableAndExits) {
  if (!fs::exists(windowProgram())) GTEST_SKIP() << "the window program is not built";
  const fs::path dir = makeTempDir("results-option");
  const std::vector<std::string> args = {
      "/usr/bin/env",           "-u",       "DISPLAY", "-u", "WAYLAND_DISPLAY",
      windowProgram().string(), "--results"};
  const ProcessResult none = runProcess(args, dir, 30s);
  EXPECT_EQ(none.exitStatus, 0) << none.err;
  EXPECT_EQ(none.out, "Noch keine Ergebnisse.\n");

  fs::copy_file(fixture("results", "Tonalvia-Ergebnisse.csv"), dir / "Tonalvia-Ergebnisse.csv");
  const ProcessResult table = runProcess(args, dir, 30s);
  EXPECT_EQ(table.exitStatus, 0) << table.err;
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(table.out,
            "Zeitpunkt                  Ohr     Ergebnis               Mittelwert  Abweichung  "
            "Altersband\n"
            "2026-03-14T09:30:12+01:00  links   ausgewertet            12061 Hz    61 Hz       "
            "im Diagramm typisch für etwa 31 bis 52 Jahre\n"
            "2026-03-14T09:31:40+01:00  rechts  Streuung zu groß                   5961 Hz\n"
            "2026-07-02T18:05:00+02:00  beide   3000 Hz nicht erfasst\n"
            "2 Zeilen waren keine lesbaren Ergebnisse und wurden übersprungen.\n");
  EXPECT_EQ(strayFiles(dir, {"Tonalvia-Ergebnisse.csv"}), std::vector<std::string>{});

  fs::remove(dir / "Tonalvia-Ergebnisse.csv");
  fs::create_directory(dir / "Tonalvia-Ergebnisse.csv");
  const ProcessResult folder = runProcess(args, dir, 30s);
  EXPECT_EQ(folder.exitStatus, 1);
  EXPECT_EQ(folder.err, "tonalvia: cannot read Tonalvia-Ergebnisse.csv: Is a directory\n");
}

}  // namespace
}  // namespace tonalvia::test
