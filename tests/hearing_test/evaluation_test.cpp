// The judgement of five recorded frequencies. The expected figures come from an independent model
// of the original program's arithmetic: every assignment stored in 32 bits, each step's arithmetic
// in double. Where plain 32-bit arithmetic throughout would give another answer, the case says so.
#include "sections/hearing_test/evaluation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace tonalvia {
namespace {

struct Case {
  const char* what;
  PassFrequencies f;
  Number sensitivity;
  Number mean;
  Number deviation;
  bool accepted;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

class EvaluationTable : public testing::TestWithParam<Case> {};

TEST_P(EvaluationTable, MeanDeviationAndVerdict) {
  const Case& c = GetParam();
  const Evaluation e = evaluateFrequencies(c.f, c.sensitivity);
  EXPECT_EQ(e.meanFrequency, c.mean);
  EXPECT_EQ(e.populationDeviation, c.deviation);
  EXPECT_EQ(e.accepted, c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EvaluationTable,
    testing::Values(
        Case{"five equal values", {10000, 10000, 10000, 10000, 10000}, 700, 10000, 0, true},
        // The sum of squares rounds down by 1, the square of the sum up by 7: the variance comes
        // out as -0.48, which counts as no spread at all.
        Case{"five times 3001, negative variance",
             {3001, 3001, 3001, 3001, 3001},
             700,
             3001,
             0,
             true},
        Case{"deviation 800 above sensitivity 700",
             {4000, 4000, 4000, 4000, 6000},
             700,
             4400,
             800,
             false},
        // The comparison admits equality.
        Case{"deviation 800 at sensitivity 800",
             {4000, 4000, 4000, 4000, 6000},
             800,
             4400,
             800,
             true},
        // The square of the sum (2.601e9) does not fit 32 bits; with it the deviation is
        // 400.0032, where 32-bit steps throughout would give exactly 400.
        Case{"one value 1000 higher",
             {10000, 10000, 10000, 10000, 11000},
             700,
             10200,
             400.0032043457031f,
             true},
        Case{"mean with a fraction", {11800, 11800, 11800, 11800, 11799}, 700, 11799.8f, 0, true},
        // Spreads of a few hertz: the double steps give a real deviation where 32-bit steps
        // throughout give 0, and 0 where they give 3.58.
        Case{"a few hertz apart",
             {7403, 7405, 7405, 7405, 7399},
             700,
             7403.4f,
             1.9595918655395508f,
             true},
        Case{"a few hertz apart, negative variance",
             {14576, 14575, 14578, 14577, 14577},
             700,
             14576.6f,
             0,
             true},
        // Fractional values as a step of 0.1 Hz records them.
        Case{"the widest spread",
             {3000, 3000, 3000, 3000, 19999.9f},
             100000,
             6399.98f,
             6799.96f,
             true}),
    [](const testing::TestParamInfo<Case>& c) {
      std::string name;
      for (const char* ch = c.param.what; *ch; ++ch) name += std::isalnum(*ch) ? *ch : '_';
      return name;
    });

}  // namespace
}  // namespace tonalvia
