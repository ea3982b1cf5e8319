/*
 * Measures how much of a signal's energy lies under a frequency, by one real FFT over all its
 * samples.
 */
#include "support/spectrum.h"

#include <fftw3.h>

#include <cmath>
#include <complex>

namespace tonalvia::test {

double energyBelowDb(const std::vector<float>& signal, int rate, double hz) {
  std::size_t n = 1;
  while (n < signal.size()) n *= 2;
  std::vector<float> in(n, 0.0f);
  std::copy(signal.begin(), signal.end(), in.begin());
  std::vector<std::complex<float>> bins(n / 2 + 1);
  // FFTW_ESTIMATE plans without overwriting the arrays, so the samples may be filled in
  // beforehand.
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(
      static_cast<int>(n), in.data(), reinterpret_cast<fftwf_complex*>(bins.data()), FFTW_ESTIMATE);
  fftwf_execute(plan);
  fftwf_destroy_plan(plan);
  double below = 0, total = 0;
  const double binHz = static_cast<double>(rate) / static_cast<double>(n);
  for (std::size_t k = 0; k < bins.size(); ++k) {
    const double p = std::norm(std::complex<double>(bins[k]));
    total += p;
    // A bin exactly at hz does not count as below; a hundredth of the energy below gives -20 dB.
    if (static_cast<double>(k) * binHz < hz) below += p;
  }
  return 10 * std::log10(below / total);
}

}  // namespace tonalvia::test
