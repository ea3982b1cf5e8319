// The replay tool's `results FILE` against the tone log of the same run: three tests (accepted,
// a missed tone in the third pass, a spread too large), each one line of the table whose pass
// frequencies are where the log's sweeps stopped, whose mean and deviation are the evaluation's,
// and whose time is the virtual time of its screen.
#include <gtest/gtest.h>

#include <cmath>

#include "core/age_diagram.h"
#include "media/results_file.h"
#include "sections/hearing_test/evaluation.h"
#include "support/test_support.h"

namespace tonalvia::test {
namespace {

// Steps of 10 Hz: a sweep from 20000 Hz to the floor takes 1700 tone units, 2.92 s.
std::string fastSettings() {
  SettingsFile file;
  file.parameterOne = "10";
  file.donorLines[0] = "Test";
  return file.bytes();
}

// A pass's sweep begins 2 s after the key that ended the one before (3 s before the fourth);
// "wait 3" then presses a key about 1 s into the sweep.
const char* const kScript =
    "results r.csv\n"
    "tones t.txt\n"
    "wait 4.5\nkey 1\nwait 0.5\nkey ENTER\n"
    // 1: five keys, each about 1 s into its sweep: close together, accepted.
    "wait 3\nkey SPACE\nwait 3\nkey SPACE\nwait 3\nkey SPACE\nwait 4\nkey SPACE\nwait 3\nkey "
    "SPACE\n"
    "wait 1\nresults later.csv\nkey 1\nwait 0.5\nkey ENTER\n"
    // 2: two passes, then none: the third sweep reaches the floor.
    "wait 3\nkey SPACE\nwait 3\nkey SPACE\nwait 6\nkey 1\nwait 0.5\nkey ENTER\n"
    // 3: keys 0.5 s and 2.5 s into the sweeps: too far apart.
    "wait 2.5\nkey SPACE\nwait 4.5\nkey SPACE\nwait 2.5\nkey SPACE\nwait 5.5\nkey SPACE\n"
    "wait 2.5\nkey SPACE\nwait 2\n";

// The sound calls of each pass: passes are separated by pauses of two seconds or more.
std::vector<std::vector<ToneLine>> passesOf(const std::vector<ToneLine>& log) {
  std::vector<std::vector<ToneLine>> passes;
  double last = -10;
  for (const ToneLine& t : log) {
    if (t.kind != "sound") continue;
    if (t.time - last > 1.0) passes.emplace_back();
    passes.back().push_back(t);
    last = t.time;
  }
  return passes;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  EXPECT_EQ(from, text.size()) << "the last line has no line end";
  return lines;
}

// The replay clock's stamp of a time in seconds.
std::string stampAt(double seconds) {
  return media::virtualTimestamp(static_cast<Time>(std::floor(seconds)) * kTimePerSecond);
}

// A stamp of a time from `from` to `to` seconds.
::testing::AssertionResult stampedBetween(const std::string& stamp, double from, double to) {
  if (stamp == stampAt(from) || stamp == stampAt(to)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << stamp << " is not of a time from " << from << " to " << to << " s";
}

TEST(ReplayResults, EachFinishedTestIsTheLineTheToneLogShows) {
  const ReplayRun run = runReplay(kScript, fastSettings());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<ToneLine> log = readToneLog(run.file("t.txt"));
  const std::vector<std::vector<ToneLine>> passes = passesOf(log);
  ASSERT_EQ(passes.size(), 13u);
  std::vector<double> beeps;
  for (const ToneLine& t : log)
    if (t.kind == "beep") beeps.push_back(t.time);
  ASSERT_EQ(beeps.size(), 2u);

  const std::vector<std::string> lines = linesOf(readFile(run.file("r.csv")));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], media::kResultsHeader);
  std::vector<media::KeptResult> results;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::optional<media::KeptResult> r = media::readResultLine(lines[i]);
    ASSERT_TRUE(r.has_value()) << lines[i];
    EXPECT_EQ(r->ear, media::ResultEar::Both);
    EXPECT_EQ(r->test.toleranceHz, 700);
    EXPECT_EQ(r->test.parameterOne, 10);
    EXPECT_EQ(r->test.parameterTwo, 0.01F);
    results.push_back(*r);
  }

  // A pass records the frequency one step below its last tone: the sweep had moved on when the
  // key was found.
  auto expectPasses = [&](const TestResult& t, std::size_t firstPass, int count) {
    ASSERT_EQ(t.passesRecorded, count);
    for (int k = 0; k < count; ++k)
      EXPECT_EQ(t.passHz[k], passes[firstPass + k].back().hz - 10) << "pass " << k + 1;
  };
  auto expectEvaluation = [](const TestResult& t) {
    const Evaluation e = evaluateFrequencies(t.passHz, 700);
    EXPECT_EQ(t.deviationHz, std::optional<Number>(e.populationDeviation));
    return e;
  };

  // 1: accepted, with its mean and the diagram's band for it;
  const TestResult& accepted = results[0].test;
  EXPECT_EQ(accepted.outcome, TestOutcome::Evaluated);
  expectPasses(accepted, 0, 5);
  const Evaluation e = expectEvaluation(accepted);
  EXPECT_TRUE(e.accepted);
  ASSERT_TRUE(accepted.meanHz.has_value());
  EXPECT_EQ(*accepted.meanHz, e.meanFrequency);
  EXPECT_EQ(accepted.ageBand, ageBandOf(e.meanFrequency));
  EXPECT_TRUE(accepted.ageBand.starts_with("im Diagramm typisch für etwa ")) << accepted.ageBand;
  // stamped when the result screen appeared: after the last tone of the fifth pass had waited for
  // its place in the queue.
  const double unit = secondsAtTick(1) / 32;
  EXPECT_TRUE(
      stampedBetween(results[0].time, passes[4].back().time, passes[4].back().time + 2 * unit));

  // 2: the third sweep ran down to 3000 Hz; two passes recorded, nothing computed; stamped after
  // the beep's 8 ticks, when the error screen appeared.
  const TestResult& missed = results[1].test;
  EXPECT_EQ(missed.outcome, TestOutcome::MissedTone);
  EXPECT_EQ(passes[7].back().hz, 3000);
  expectPasses(missed, 5, 2);
  EXPECT_FALSE(missed.meanHz.has_value());
  EXPECT_FALSE(missed.deviationHz.has_value());
  EXPECT_EQ(missed.ageBand, "");
  const double tick = secondsAtTick(1);
  EXPECT_TRUE(stampedBetween(results[1].time, beeps[0] + 7 * tick, beeps[0] + 8 * tick));
  EXPECT_EQ(lines[2].substr(25), ";beide;3000 Hz nicht erfasst;;" +
                                     media::germanNumber(missed.passHz[0]) + ";" +
                                     media::germanNumber(missed.passHz[1]) + ";;;;;700;10;0,01;");

  // 3: rejected for its spread: five passes and the deviation, no mean, no band.
  const TestResult& rejected = results[2].test;
  EXPECT_EQ(rejected.outcome, TestOutcome::SpreadTooLarge);
  expectPasses(rejected, 8, 5);
  EXPECT_FALSE(expectEvaluation(rejected).accepted);
  EXPECT_FALSE(rejected.meanHz.has_value());
  EXPECT_EQ(rejected.ageBand, "");
  EXPECT_TRUE(stampedBetween(results[2].time, beeps[1] + 7 * tick, beeps[1] + 8 * tick));

  // A table started later holds the tests finished from then on.
  EXPECT_EQ(readFile(run.file("later.csv")),
            std::string(media::kResultsHeader) + "\n" + lines[2] + "\n" + lines[3] + "\n");

  // The same script gives the same table, byte for byte.
  const ReplayRun again = runReplay(kScript, fastSettings());
  EXPECT_EQ(readFile(again.file("r.csv")), readFile(run.file("r.csv")));
}

TEST(ReplayResults, ATableWithoutTestsIsItsHeader) {
  const ReplayRun run = runReplay("results r.csv\nwait 5\nkey 2\nwait 1\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(readFile(run.file("r.csv")), std::string(media::kResultsHeader) + "\n");
}

TEST(ReplayResults, ErrorsAreTheOtherOutputs) {
  const ReplayRun over = runReplay("wait 1\nresults Tonalvia.dat\n");
  EXPECT_EQ(over.exitStatus, 2);
  EXPECT_NE(over.err.find("line 2: results: \"Tonalvia.dat\" is the settings file"),
            std::string::npos)
      << over.err;
  const ReplayRun bare = runReplay("results\n");
  EXPECT_EQ(bare.exitStatus, 2);
  EXPECT_NE(bare.err.find("line 1: results needs one file name"), std::string::npos) << bare.err;
  // A table that cannot be written is the tool's failure; the run goes on.
  const ReplayRun nowhere = runReplay("results no/such/folder.csv\nwait 1\n");
  EXPECT_EQ(nowhere.exitStatus, 2);
  EXPECT_NE(nowhere.err.find("cannot write no/such/folder.csv"), std::string::npos) << nowhere.err;
  EXPECT_EQ(nowhere.out, "script ended at 1.000 s\n");
}

}  // namespace
}  // namespace tonalvia::test
