#pragma once
// The judgement of the five recorded frequencies, free of any screen so that it can be checked
// against a table of cases.
#include <array>

#include "console/numeric.h"

namespace tonalvia {

inline constexpr int kPassCount = 5;

// passFrequency of passes 1 to 5, at indices 0 to 4.
using PassFrequencies = std::array<Number, kPassCount>;

struct Evaluation {
  Number meanFrequency = 0;
  Number populationDeviation = 0;
  // sensitivity >= populationDeviation: the values lie close enough together to report the mean.
  bool accepted = false;
};

// Mean and population standard deviation (divisor 5) of the five values, each intermediate
// rounded to 32 bits in the order the original program assigned them, so that the values that
// differ by only a few hertz come out as they did there (a slightly negative variance gives 0).
Evaluation evaluateFrequencies(const PassFrequencies& passFrequency, Number sensitivity);

}  // namespace tonalvia
