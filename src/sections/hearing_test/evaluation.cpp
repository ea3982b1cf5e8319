#include "sections/hearing_test/evaluation.h"

#include <cmath>

namespace tonalvia {

namespace {
// One step of the evaluation: computed in double, stored in 32 bits.
Number assign(double v) {
  return static_cast<Number>(v);
}
}  // namespace

Evaluation evaluateFrequencies(const PassFrequencies& f, Number sensitivity) {
  PassFrequencies q{};
  for (int i = 0; i < kPassCount; ++i) q[i] = assign(double{f[i]} * f[i]);
  // In double these sums of 32-bit values are exact; only the stored results round.
  const Number sumOfSquares = assign(((((double{q[1]} + q[0]) + q[2]) + q[3]) + q[4]));
  const Number sum = assign(((((double{f[1]} + f[0]) + f[2]) + f[3]) + f[4]));
  const Number squareOfSum = assign(double{sum} * sum);
  const Number excess = assign(double{sumOfSquares} - double{squareOfSum} / 5);
  const Number variance = assign(double{excess} / 5);

  Evaluation e;
  // Five values within a few hertz of each other can round to a variance just below zero: no
  // spread at all, rather than a square root of a negative number.
  e.populationDeviation = variance < 0 ? Number{0} : assign(std::sqrt(double{variance}));
  e.accepted = sensitivity >= e.populationDeviation;
  e.meanFrequency = assign(double{sum} / 5);
  return e;
}

}  // namespace tonalvia
