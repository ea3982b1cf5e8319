// A key held down in the hearing test is one answer: its auto-repeats do not end the passes that
// follow. Before the fix, SPACE held for 4 s about 10 s into pass 1 ended pass 2 and 3 at their
// first steps (about 20 kHz), and the result screen blamed the user ("Grundgesamtheitsabweichung
// 3857").
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

// The last frequency queued by each pass: passes are the runs of sound calls between the pauses.
std::vector<double> passEnds(const std::string& toneLog) {
  std::vector<double> ends;
  std::istringstream in(toneLog);
  std::string line, kind;
  double last = -10;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    double t = 0, hz = 0;
    words >> t >> kind >> hz;
    if (kind != "sound") continue;
    if (t - last > 1.0) ends.emplace_back();
    ends.back() = hz;
    last = t;
  }
  return ends;
}

TEST(HeldKeys, SpaceHeldForFourSecondsAnswersPassOneOnly) {
  // Hörtest, ENTER in the start field; each pass's sweep begins 2 s after the previous one
  // ended (3 s before pass 4), and SPACE comes about 10 s into each.
  const std::string script =
      "tones tones.txt\n"
      "wait 4.5\nkey 1\nwait 1\nkey ENTER\n"
      "wait 12\nhold SPACE 4\n"
      "wait 12\nkey SPACE\n"
      "wait 12\nkey SPACE\n"
      "wait 13\nkey SPACE\n"
      "wait 12\nkey SPACE\n"
      "wait 2\n";
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<double> ends = passEnds(readFile(run.file("tones.txt")));
  ASSERT_EQ(ends.size(), 5u);
  // Each pass swept about 10 s (about 5800 steps of 1 Hz), none ended at its first steps.
  for (double hz : ends) {
    EXPECT_GT(hz, 13500);
    EXPECT_LT(hz, 15000);
  }
  const auto [lo, hi] = std::minmax_element(ends.begin(), ends.end());
  EXPECT_LT(*hi - *lo, 700);  // well inside the delivered sensitivity: a result, not a rejection
}

}  // namespace
}  // namespace tonalvia::test
