#pragma once
// The record of one finished hearing test, as the program hands it to its host (Host::testFinished)
// and as a host keeps it (media/results_file.h): the program knows the test, the host knows when
// and with which ear it was heard.
#include <array>
#include <optional>
#include <string>

#include "console/numeric.h"

namespace tonalvia {

enum class TestOutcome {
  Evaluated,       // the five frequencies lay close enough together: the mean is the result
  SpreadTooLarge,  // their population deviation exceeded the tolerance
  MissedTone,      // a sweep reached 3000 Hz without a key
};

struct TestResult {
  TestOutcome outcome = TestOutcome::Evaluated;
  // The frequency each pass recorded, in pass order; a missed tone ends the list at the pass
  // that missed it. Five entries otherwise.
  std::array<Number, 5> passHz{};
  int passesRecorded = 0;
  // The mean only for an evaluated test (it is the result); the population deviation for both
  // outcomes of the evaluation (it is what rejects the spread).
  std::optional<Number> meanHz;
  std::optional<Number> deviationHz;
  Number toleranceHz = 0;   // the settings' sensitivity
  Number parameterOne = 0;  // sweep step, Hz
  Number parameterTwo = 0;  // tone length, clock ticks
  // Where the information page's diagram puts the mean (UTF-8; empty unless evaluated).
  std::string ageBand;

  bool operator==(const TestResult&) const = default;
};

}  // namespace tonalvia
