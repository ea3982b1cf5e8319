#pragma once
// The record of a finished test that the program hands to its host: everything the test knew,
// built where its outcome is known, so that a host only adds the time and the ear.
#include "console/test_result.h"
#include "core/program_state.h"
#include "sections/hearing_test/evaluation.h"

namespace tonalvia {

// Five recorded frequencies, judged: the mean (and its age band) only when accepted.
TestResult evaluatedRecord(const Settings& s, const PassFrequencies& passFrequency,
                           const Evaluation& e);
// A sweep reached the floor: the frequencies of the passes before it, nothing computed.
TestResult missedToneRecord(const Settings& s, const PassFrequencies& passFrequency,
                            int passesRecorded);

}  // namespace tonalvia
