/*
 * Both builders start from recordOf, which copies the passes and the settings, then add the
 * outcome and, for a judged test, its figures.
 */
#include "sections/hearing_test/test_record.h"

#include <algorithm>

#include "core/age_diagram.h"

namespace tonalvia {

namespace {

TestResult recordOf(const Settings& s, const PassFrequencies& passFrequency, int passesRecorded) {
  TestResult r;
  // Bounds the copy below: -1 becomes 0 and copies nothing, and a count above kPassCount copies
  // just kPassCount entries.
  r.passesRecorded = std::clamp(passesRecorded, 0, kPassCount);
  std::copy_n(passFrequency.begin(), r.passesRecorded, r.passHz.begin());
  r.toleranceHz = s.sensitivity;
  r.parameterOne = s.parameterOne;
  r.parameterTwo = s.parameterTwo;
  return r;
}

}  // namespace

TestResult evaluatedRecord(const Settings& s, const PassFrequencies& passFrequency,
                           const Evaluation& e) {
  TestResult r = recordOf(s, passFrequency, kPassCount);
  // Set before the branch, so a rejected test still reports its spread.
  r.deviationHz = e.populationDeviation;
  if (e.accepted) {
    r.outcome = TestOutcome::Evaluated;
    r.meanHz = e.meanFrequency;
    r.ageBand = ageBandOf(e.meanFrequency);
  } else {
    // meanHz and ageBand stay unset here; outcome tells whether they count.
    r.outcome = TestOutcome::SpreadTooLarge;
  }
  return r;
}

TestResult missedToneRecord(const Settings& s, const PassFrequencies& passFrequency,
                            int passesRecorded) {
  TestResult r = recordOf(s, passFrequency, passesRecorded);
  r.outcome = TestOutcome::MissedTone;
  return r;
}

}  // namespace tonalvia
