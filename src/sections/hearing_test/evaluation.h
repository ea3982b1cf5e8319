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

// Mean and population standard deviation (divisor 5) of the five values. Each intermediate (the
// squares, both sums, the square of the sum, the excess, the variance) is stored in 32 bits, the
// arithmetic of each step done in double: values a few hertz apart depend on exactly these
// roundings, down to a variance just below zero, which counts as no spread at all.
Evaluation evaluateFrequencies(const PassFrequencies& passFrequency, Number sensitivity);

}  // namespace tonalvia
