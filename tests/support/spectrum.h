#pragma once
// Measuring recorded sound.
#include <vector>

namespace tonalvia::test {

// The share of a signal's energy that lies below `hz`, in dB, from the power spectrum of the whole
// signal (zero-padded to a power of two, no window): what clicks, steps and ramps leave in a band
// where the tones themselves have nothing.
double energyBelowDb(const std::vector<float>& signal, int rate, double hz);

}  // namespace tonalvia::test
