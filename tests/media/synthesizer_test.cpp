// The synthesiser measured on what it renders: spectral purity and level of steady tones,
// silence above the Nyquist frequency, a whole sweep without clicks, exact lengths on the tone-unit
// grid, the ramps, the level ceiling, switching off at the tick.
#include "media/synthesizer.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "console/tone_queue.h"
#include "support/spectrum.h"

namespace tonalvia {
namespace {

constexpr int kRate = 48000;
constexpr double kSpeakerClockHz = 1193182;
// The sine of a full-level square's fundamental, and the ceiling of -6 dBFS.
const double kFundamental = 4 / std::numbers::pi * Synthesizer::kSquareAmplitude;
const double kCeiling = std::pow(10.0, -6.0 / 20);

std::uint32_t divisorOf(int hz) {
  return static_cast<std::uint32_t>(1193182 / hz);
}
double soundingHz(int hz) {
  return kSpeakerClockHz / divisorOf(hz);
}

// The sample at which grid point `unit` (tone units since sample 0) lies.
std::uint64_t sampleOfUnit(std::uint64_t unit) {
  return static_cast<std::uint64_t>(unit * 48000ull * 2048 / 1193180);
}

// Renders the tones as a program would queue them: the queue kept full, refilled between chunks,
// then `tail` samples after the last tone has finished.
std::vector<float> render(const std::vector<Tone>& tones, std::size_t tail = 2000,
                          std::size_t chunk = 64, int rate = kRate) {
  ToneQueue queue;
  Synthesizer synth(queue, rate);
  std::vector<float> out;
  std::size_t next = 0;
  while (next < tones.size() || queue.size() > 0) {
    while (next < tones.size() && queue.push(tones[next])) ++next;
    out.resize(out.size() + chunk);
    synth.render(out.data() + out.size() - chunk, chunk);
  }
  out.resize(out.size() + tail);
  synth.render(out.data() + out.size() - tail, tail);
  return out;
}

std::vector<Tone> steady(int hz, std::uint32_t units) {
  // Several queued tones of one frequency sound as one steady tone.
  return std::vector<Tone>(8, Tone{divisorOf(hz), units});
}

// Power spectrum |X|^2 of a segment under a Kaiser window with beta = 20: side lobes near
// -190 dB, far below the 100 dB being measured; the main lobe spans about +-7 bins.
struct Spectrum {
  std::vector<double> power;
  double binHz = 0;
  double windowEnergy = 0;  // sum of w^2
  std::size_t size = 0;
};

Spectrum spectrum(const float* x, std::size_t n, int rate) {
  const double beta = 20;
  std::vector<float> in(n);
  double energy = 0;
  const double norm = std::cyl_bessel_i(0.0, beta);
  for (std::size_t i = 0; i < n; ++i) {
    const double r = 2.0 * i / (n - 1) - 1;
    const double w = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1 - r * r))) / norm;
    in[i] = static_cast<float>(x[i] * w);
    energy += w * w;
  }
  std::vector<std::complex<float>> outBins(n / 2 + 1);
  fftwf_plan plan =
      fftwf_plan_dft_r2c_1d(static_cast<int>(n), in.data(),
                            reinterpret_cast<fftwf_complex*>(outBins.data()), FFTW_ESTIMATE);
  fftwf_execute(plan);
  fftwf_destroy_plan(plan);
  Spectrum s;
  s.size = n;
  s.binHz = static_cast<double>(rate) / n;
  s.windowEnergy = energy;
  s.power.resize(outBins.size());
  for (std::size_t k = 0; k < outBins.size(); ++k) s.power[k] = std::norm(outBins[k]);
  return s;
}

double dB(double powerRatio) {
  return 10 * std::log10(powerRatio);
}

// What a steady stretch of sound of sounding frequency f contains, from 2^16 samples at x.
struct ToneQuality {
  double worstNonHarmonicDb;  // the strongest component that is not a harmonic, to the fundamental
  double worstHz;
  double levelErrorDb;   // the fundamental's amplitude to that of a full-level square's
  double fundamentalHz;  // the centre of the fundamental's main lobe
};

ToneQuality measureTone(const float* x, int rate, double f) {
  constexpr std::size_t kN = 1 << 16;
  const Spectrum s = spectrum(x, kN, rate);
  const long peak = std::lround(f / s.binHz);
  constexpr long kLobe = 10;
  // All power of the fundamental's main lobe, and its centre: for a window this long the sampled
  // lobe's centre of power lies exactly at the sine's frequency.
  double fundamental = 0, moment = 0;
  for (long k = peak - kLobe; k <= peak + kLobe; ++k) {
    fundamental += s.power[k];
    moment += static_cast<double>(k) * s.power[k];
  }
  const double peakPower =
      *std::max_element(s.power.begin() + peak - kLobe, s.power.begin() + peak + kLobe + 1);

  // Everything that is not near a multiple of f is alias, image or noise.
  double worst = 0;
  double worstHz = 0;
  for (std::size_t k = 0; k < s.power.size(); ++k) {
    const double binHz = k * s.binHz;
    const double nearest = std::max(1.0, std::round(binHz / f)) * f;
    if (std::abs(binHz - nearest) <= kLobe * s.binHz) continue;
    if (s.power[k] > worst) {
      worst = s.power[k];
      worstHz = binHz;
    }
  }
  // Sum of |X|^2 over one lobe of a sine of amplitude a: N * a^2 / 4 * sum w^2.
  const double amplitude = std::sqrt(4 * fundamental / (kN * s.windowEnergy));
  return {dB(worst / peakPower), worstHz, 20 * std::log10(amplitude / kFundamental),
          moment / fundamental * s.binHz};
}

struct SteadyCase {
  int hz;
  bool checkLevel;
  int rate = kRate;  // a device may offer 44.1 kHz instead
};

class SteadyTone : public testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyTone, OnlyHarmonicsAndTheExactFundamental) {
  const int hz = GetParam().hz;
  const double f = soundingHz(hz);
  const int rate = GetParam().rate;
  // 8 x 200 units, 2.7 s, measured from past the rise.
  const std::vector<float> x = render(steady(hz, 200), 2000, 64, rate);
  const std::size_t from = rate / 4;
  ASSERT_GT(x.size(), from + (1 << 16));
  const ToneQuality q = measureTone(x.data() + from, rate, f);
  RecordProperty("worst_non_harmonic_dB", std::to_string(q.worstNonHarmonicDb));
  EXPECT_LE(q.worstNonHarmonicDb, -100)
      << "strongest non-harmonic component at " << q.worstHz << " Hz";
  EXPECT_NEAR(q.fundamentalHz, f, 0.001);
  if (GetParam().checkLevel) {
    RecordProperty("fundamental_error_dB", std::to_string(q.levelErrorDb));
    EXPECT_NEAR(q.levelErrorDb, 0, 0.1) << "at " << f << " Hz";
  }
  const float peakSample = *std::max_element(
      x.begin(), x.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
  EXPECT_LE(std::abs(peakSample), kCeiling);
}

INSTANTIATE_TEST_SUITE_P(Table, SteadyTone,
                         testing::Values(SteadyCase{3000, true}, SteadyCase{7500, false},
                                         SteadyCase{12345, false}, SteadyCase{19999, true},
                                         SteadyCase{37, true}, SteadyCase{3000, true, 44100},
                                         SteadyCase{19999, true, 44100}));

struct GlideCase {
  const char* name;
  std::vector<Tone> before;  // back to back, each retuning while sound plays
  std::uint32_t divisor;     // then this one, steady
  friend void PrintTo(const GlideCase& c, std::ostream* os) { *os << c.name; }
};

class Glides : public testing::TestWithParam<GlideCase> {};

TEST_P(Glides, EndOnExactlyThePlayingTone) {
  // However the glides of earlier retunes overlap, 3 ms after the last one the tone is as pure,
  // as loud and as exactly tuned as a steady tone.
  const GlideCase& c = GetParam();
  std::vector<Tone> tones = c.before;
  tones.push_back(Tone{c.divisor, 1000});
  const std::vector<float> x = render(tones);
  std::uint64_t units = 0;
  for (const Tone& t : c.before) units += t.units;
  const std::size_t from = sampleOfUnit(units) + kRate * 3 / 1000;
  ASSERT_GT(x.size(), from + (1 << 16));
  const double f = kSpeakerClockHz / c.divisor;
  const ToneQuality q = measureTone(x.data() + from, kRate, f);
  EXPECT_LE(q.worstNonHarmonicDb, -100) << c.name << ": at " << q.worstHz << " Hz";
  EXPECT_NEAR(q.fundamentalHz, f, 0.001) << c.name;
  EXPECT_NEAR(q.levelErrorDb, 0, 0.1) << c.name;
}

std::vector<Tone> oneUnitTones(std::initializer_list<int> hz, int repeat = 1) {
  std::vector<Tone> tones;
  for (int i = 0; i < repeat; ++i) {
    for (const int h : hz) tones.push_back(Tone{divisorOf(h), 1});
  }
  return tones;
}

std::vector<Tone> oneUnitSteps(int fromHz, int toHz, int stepHz) {
  std::vector<Tone> tones;
  for (int hz = fromHz; hz != toHz; hz += stepHz) tones.push_back(Tone{divisorOf(hz), 1});
  return tones;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Glides,
    testing::Values(
        // The divisors 59 and 60 by turns, every tone unit: each glide overlaps the next.
        GlideCase{"59/60", oneUnitTones({20000, 19886}, 20), 60},
        // 100 Hz per unit upwards: the third partial glides out through the taper.
        GlideCase{"3000 up to 7000", oneUnitSteps(3000, 7000, 100), divisorOf(7000)},
        // One glide sweeps every partial of the lowest tone up through the taper, and one brings
        // them all in again.
        GlideCase{"37 to 12345", {Tone{divisorOf(37), 10}}, divisorOf(12345)},
        GlideCase{"19999 to 37", {Tone{divisorOf(19999), 10}}, divisorOf(37)}));

TEST(Synthesizer, NoToneIsLouderThanMinus6dBFS) {
  // The loudest band-limited square is the single sine of its fundamental, 4/pi A; the partials
  // of lower tones and their tapering only lower the peak. Tones from 37 Hz up in 1 % steps, each
  // long enough for a whole period, back to back.
  std::vector<Tone> tones;
  for (double hz = 37; hz < 24000; hz *= 1.01) {
    tones.push_back(Tone{divisorOf(static_cast<int>(hz)), 20});
  }
  const std::vector<float> x = render(tones);
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::abs(v));
  RecordProperty("peak_dBFS", std::to_string(20 * std::log10(peak)));
  EXPECT_LE(peak, kFundamental * (1 + 1e-6));
  EXPECT_LE(20 * std::log10(peak), -6);
}

TEST(Synthesizer, AtOrAboveNyquistIsSilent) {
  for (const int hz : {24350, 30000, 32767}) {
    const std::vector<float> x = render(steady(hz, 50));
    ASSERT_GE(soundingHz(hz), kRate / 2.0);
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return v == 0; })) << hz;
  }
  // 1193182 / 50 = 23864 Hz can be sampled: it sounds.
  const std::vector<float> x = render(std::vector<Tone>(4, Tone{50, 50}));
  EXPECT_GT(*std::max_element(x.begin(), x.end()), 0.4);

  // Between it and 24350 Hz (divisor 49) nothing glides: the sound falls silent within the
  // sampled tone, stays silent through the other and rises again after it.
  const std::vector<float> y = render({Tone{50, 50}, Tone{49, 50}, Tone{50, 50}});
  EXPECT_NE(y[sampleOfUnit(50) - 1], 0);
  EXPECT_TRUE(std::all_of(y.begin() + sampleOfUnit(50), y.begin() + sampleOfUnit(100) + 1,
                          [](float v) { return v == 0; }));
  EXPECT_NE(y[sampleOfUnit(100) + 1], 0);
}

// The hearing test's sweep: 20000, 19999, ..., 3000 Hz, one tone unit each.
std::vector<Tone> sweepTones() {
  std::vector<Tone> tones;
  for (int hz = 20000; hz >= 3000; --hz) tones.push_back(Tone{divisorOf(hz), 1});
  return tones;
}

TEST(Synthesizer, SweepIsCleanAndExactlyAsLongAsItsTones) {
  const std::vector<float> x = render(sweepTones(), 4000);

  // Length: from sample 0 (the first grid point) to the end of unit 17001, 29.1808 s.
  const std::uint64_t expected = sampleOfUnit(17001);
  EXPECT_NEAR(expected / 48000.0, 29.1808, 0.0001);
  std::size_t first = 0;
  while (first < x.size() && x[first] == 0) ++first;
  std::size_t last = x.size();
  while (last > 0 && x[last - 1] == 0) --last;
  EXPECT_LE(first, 1u);
  EXPECT_NEAR(static_cast<double>(last), static_cast<double>(expected), 1);

  // The energy below 2500 Hz, where no tone of the sweep has a component: what clicks, steps
  // in phase or frequency or a ramp leave there. With the retunes gliding, what is left (-91 dB)
  // is the fall into silence at the end, 4 ms of a 3000 Hz tone; an instant step at every change
  // of the divisor left -82 dB.
  const double below = test::energyBelowDb(x, kRate, 2500);
  RecordProperty("below_2500_Hz_dB", std::to_string(below));
  RecordProperty("length_samples", std::to_string(last) + " of " + std::to_string(expected));
  EXPECT_LE(below, -90);
  const float peakSample = *std::max_element(
      x.begin(), x.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
  EXPECT_LE(std::abs(peakSample), kCeiling);
}

struct TransientCase {
  const char* name;
  std::vector<Tone> tones;
  double boundDb;
  friend void PrintTo(const TransientCase& c, std::ostream* os) { *os << c.name; }
};

class RetuneTransients : public testing::TestWithParam<TransientCase> {};

TEST_P(RetuneTransients, LeaveNothingFarBelowTheTone) {
  // Where the sounding frequency steps (in the sweep near 20 kHz by about 337 Hz as the divisor
  // goes from 59 to 60, near 3000 Hz by about 7.5 Hz), whatever the retune spreads far below the
  // tone is what a listener who cannot hear the tone may still hear as a tick, and answer early.
  // Measured in windows of 5 ms (240 samples, Kaiser beta 20, zero-padded to 2048 points) every
  // 1 ms, between the end of the rise and the start of the fall: the energy below "the lowest
  // sounding frequency in the window minus 2 kHz", relative to all the window's energy (the
  // tone's). The tones that count are those playing in the window or in the 3 ms before it, as a
  // glide may still be on its way from one of them. The window's main lobe reaches 1.3 kHz either
  // side of a steady tone and its side lobes lie near -190 dB, so a clean tone puts nothing into
  // that band.
  const TransientCase& c = GetParam();
  const std::vector<float> x = render(c.tones, 4000);
  std::vector<std::size_t> starts{0};  // tone i plays from starts[i] to starts[i + 1]
  std::uint64_t units = 0;
  for (const Tone& t : c.tones) starts.push_back(sampleOfUnit(units += t.units));

  constexpr std::size_t kWindow = 240, kHop = 48, kPadded = 2048, kBefore = kRate * 3 / 1000;
  const double beta = 20;
  std::vector<double> w(kWindow);
  for (std::size_t i = 0; i < kWindow; ++i) {
    const double r = 2.0 * i / (kWindow - 1) - 1;
    w[i] = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1 - r * r))) /
           std::cyl_bessel_i(0.0, beta);
  }
  std::vector<float> in(kPadded, 0.0f);
  std::vector<std::complex<float>> bins(kPadded / 2 + 1);
  fftwf_plan plan =
      fftwf_plan_dft_r2c_1d(static_cast<int>(kPadded), in.data(),
                            reinterpret_cast<fftwf_complex*>(bins.data()), FFTW_ESTIMATE);
  const std::size_t ramp = kRate / 250;
  double worst = -400, worstAt = 0, worstHz = 0;
  std::size_t first = 0;  // the earliest tone that counts
  for (std::size_t from = ramp; from + kWindow + ramp <= starts.back(); from += kHop) {
    while (starts[first + 1] + kBefore <= from) ++first;
    double lowest = 1e9;
    for (std::size_t i = first; starts[i] < from + kWindow; ++i) {
      lowest = std::min(lowest, kSpeakerClockHz / c.tones[i].divisor);
    }
    for (std::size_t i = 0; i < kWindow; ++i) in[i] = static_cast<float>(x[from + i] * w[i]);
    fftwf_execute(plan);
    double band = 0, total = 0;
    for (std::size_t k = 0; k < bins.size(); ++k) {
      const double p = std::norm(std::complex<double>(bins[k]));
      total += p;
      if (k * static_cast<double>(kRate) / kPadded < lowest - 2000) band += p;
    }
    const double level = dB(band / total);
    if (level > worst) {
      worst = level;
      worstAt = static_cast<double>(from) / kRate;
      worstHz = lowest;
    }
  }
  fftwf_destroy_plan(plan);
  RecordProperty("worst_transient_dB", std::to_string(worst));
  RecordProperty("worst_transient_at_s", std::to_string(worstAt));
  EXPECT_LE(worst, c.boundDb) << c.name << ": at " << worstAt << " s, tone " << worstHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RetuneTransients,
    testing::Values(TransientCase{"sweep", sweepTones(), -100},
                    // Glides that overlap without end, at the top of the sweep.
                    TransientCase{"59/60", oneUnitTones({20000, 19886}, 200), -100}));

TEST(Synthesizer, ToneUnitsAlternate82And83SamplesWithoutDrift) {
  ToneQueue queue;
  Synthesizer synth(queue, kRate);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(queue.push(Tone{divisorOf(1000 + 10 * i), 1}));
  std::vector<std::uint64_t> freedAt;
  float sample;
  for (int size = queue.size(); size > 0;) {
    synth.render(&sample, 1);
    if (queue.size() < size) freedAt.push_back(synth.position());
    size = queue.size();
  }
  ASSERT_EQ(freedAt.size(), 32u);
  for (std::uint64_t k = 1; k <= 32; ++k) {
    EXPECT_EQ(freedAt[k - 1], sampleOfUnit(k)) << "unit " << k;
    const std::uint64_t length = sampleOfUnit(k) - sampleOfUnit(k - 1);
    EXPECT_TRUE(length == 82 || length == 83) << length;
  }
}

TEST(Synthesizer, ToneIntoAnIdleQueueStartsAtTheNextGridPoint) {
  ToneQueue queue;
  Synthesizer synth(queue, kRate);
  std::vector<float> x(1000);
  synth.render(x.data(), x.size());
  ASSERT_TRUE(queue.push(Tone{divisorOf(1000), 10}));
  x.resize(4000);
  synth.render(x.data() + 1000, 3000);
  // Sample 1000 lies in unit 12 (units begin at samples 0, 82, 164, 247, ...): the tone begins
  // at unit 13.
  const std::uint64_t start = sampleOfUnit(13), end = sampleOfUnit(23);
  ASSERT_EQ(start, 1071u);
  EXPECT_TRUE(std::all_of(x.begin(), x.begin() + start + 1, [](float v) { return v == 0; }));
  EXPECT_NE(x[start + 1], 0);
  EXPECT_NE(x[end - 1], 0);
  EXPECT_TRUE(std::all_of(x.begin() + end, x.end(), [](float v) { return v == 0; }));
}

struct RampCase {
  int hz;
  std::uint32_t units;
};

class Ramps : public testing::TestWithParam<RampCase> {};

TEST_P(Ramps, RiseFromAndFallToSilenceWithinTheToneLength) {
  // An isolated tone: it starts at sample 0 and rises along a raised cosine, and it falls so that
  // the gain reaches zero at its end sample; a tone shorter than two ramps uses half its length
  // for each.
  const RampCase c = GetParam();
  const std::vector<float> x = render({Tone{divisorOf(c.hz), c.units}}, 500);
  const std::size_t end = sampleOfUnit(c.units);
  const std::size_t ramp = std::min<std::size_t>(kRate / 250, end / 2);
  auto rc = [](double v) { return 0.5 - 0.5 * std::cos(std::numbers::pi * v); };
  EXPECT_EQ(x[0], 0);
  for (std::size_t n = 0; n < ramp; ++n) {
    const double bound = kFundamental * rc(static_cast<double>(n) / ramp) + 1e-6;
    ASSERT_LE(std::abs(x[n]), bound) << "rise, sample " << n;
    ASSERT_LE(std::abs(x[end - 1 - n]), kFundamental * rc((n + 1.0) / ramp) + 1e-6)
        << "fall, sample " << end - 1 - n;
  }
  EXPECT_NE(x[end - 1], 0);
  EXPECT_TRUE(std::all_of(x.begin() + end, x.end(), [](float v) { return v == 0; }));
  const float peakSample = *std::max_element(
      x.begin(), x.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
  EXPECT_LE(std::abs(peakSample), kCeiling);
  if (end > 4 * ramp) {
    EXPECT_GT(std::abs(peakSample), 0.7 * kFundamental);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Ramps,
                         testing::Values(RampCase{37, 200}, RampCase{37, 3}, RampCase{1000, 1},
                                         RampCase{1000, 2}, RampCase{3000, 64}, RampCase{19999, 1},
                                         RampCase{19999, 20}));

TEST(Synthesizer, BackToBackTonesKeepSoundingWithoutARamp) {
  // Retuning between tones that follow without a gap keeps the phase and the level: the samples
  // near the change stay within the level of the tones, with no dip to silence.
  std::vector<Tone> tones;
  for (int i = 0; i < 40; ++i) tones.push_back(Tone{divisorOf(i % 2 ? 9000 : 9100), 3});
  const std::vector<float> x = render(tones);
  const std::size_t from = kRate / 250 + 10, to = sampleOfUnit(120) - kRate / 250 - 10;
  // Over every window of one period (about 10 samples) the peak stays near the full level.
  for (std::size_t n = from; n + 10 < to; n += 10) {
    float peak = 0;
    for (std::size_t j = n; j < n + 10; ++j) peak = std::max(peak, std::abs(x[j]));
    ASSERT_GT(peak, 0.75 * kFundamental) << "dip at sample " << n;
  }
}

// The gain falls smoothly to zero at `end` over `length` samples: no sample exceeds the
// loudest possible one times the raised cosine.
void expectFall(const std::vector<float>& x, std::size_t end, std::size_t length) {
  for (std::size_t n = end - length; n < end; ++n) {
    const double v = static_cast<double>(end - n) / length;
    ASSERT_LE(std::abs(x[n]), kFundamental * (0.5 - 0.5 * std::cos(std::numbers::pi * v)) + 1e-6)
        << "sample " << n << " of a fall ending at " << end;
  }
}

TEST(Synthesizer, SwitchingOffTakesEffectAtTheNextTick) {
  struct Case {
    std::size_t cutAt;  // samples rendered when the cut is made
    std::uint64_t silentFrom;
  };
  // The tick lies at sample 2636; a cut less than a millisecond before it waits for the next one.
  for (const Case c :
       {Case{1000, sampleOfUnit(32)}, Case{2580, sampleOfUnit(32)}, Case{2600, sampleOfUnit(64)},
        Case{2636, sampleOfUnit(64)}, Case{2637, sampleOfUnit(64)}}) {
    ToneQueue queue;
    Synthesizer synth(queue, kRate);
    ASSERT_TRUE(queue.push(Tone{divisorOf(440), 1000}));
    std::vector<float> x(8000);
    synth.render(x.data(), c.cutAt);
    queue.cutAtNextTick();
    ASSERT_TRUE(queue.push(Tone{divisorOf(30000), 32}));  // after the cut: follows, silent
    synth.render(x.data() + c.cutAt, x.size() - c.cutAt);
    EXPECT_NE(x[c.silentFrom - 1], 0) << c.cutAt;
    EXPECT_TRUE(std::all_of(x.begin() + c.silentFrom, x.end(), [](float v) { return v == 0; }))
        << c.cutAt;
    EXPECT_EQ(queue.size(), 0);
    expectFall(x, c.silentFrom, std::min<std::size_t>(kRate / 250, c.silentFrom - c.cutAt));
  }
}

TEST(Synthesizer, RenderingWithoutOutputAdvancesTheSame) {
  // The replay tool skips computing samples when nothing records; the queue must not notice.
  ToneQueue qa, qb;
  Synthesizer a(qa, kRate), b(qb, kRate);
  std::vector<float> buf(300);
  int next = 0;
  for (int step = 0; step < 400; ++step) {
    while (qa.size() < 20 && next < 300) {
      const Tone t{divisorOf(500 + next * 50), static_cast<std::uint32_t>(1 + next % 5)};
      ASSERT_TRUE(qa.push(t));
      ASSERT_TRUE(qb.push(t));
      ++next;
    }
    if (step == 100) {
      qa.cutAtNextTick();
      qb.cutAtNextTick();
    }
    const std::size_t n = 1 + (step * 37) % 300;
    a.render(buf.data(), n);
    b.render(nullptr, n);
    ASSERT_EQ(a.position(), b.position());
    ASSERT_EQ(qa.size(), qb.size()) << "step " << step;
  }
}

TEST(Synthesizer, SamplesSkippedWithoutOutputKeepThePhaseThroughGlides) {
  // The replay tool starts recording wherever the script says: what it records from there on is
  // what it would have recorded all along, also when it starts within glides.
  std::vector<Tone> tones = oneUnitTones({9000, 9100, 9300}, 20);
  for (const std::size_t skip : {100, 250, 1000, 3000}) {
    ToneQueue qa, qb;
    Synthesizer a(qa, kRate), b(qb, kRate);
    for (std::size_t i = 0; i < 32; ++i) {
      ASSERT_TRUE(qa.push(tones[i]));
      ASSERT_TRUE(qb.push(tones[i]));
    }
    std::vector<float> xa(4000), xb(4000);
    a.render(xa.data(), xa.size());
    b.render(nullptr, skip);
    b.render(xb.data() + skip, xb.size() - skip);
    for (std::size_t i = skip; i < xa.size(); ++i) {
      ASSERT_NEAR(xa[i], xb[i], 1e-5) << "skipped " << skip << ", sample " << i;
    }
  }
}

TEST(Synthesizer, ChunkSizeDoesNotChangeTheSamples) {
  std::vector<Tone> tones;
  for (int i = 0; i < 40; ++i) tones.push_back(Tone{divisorOf(37 + 500 * i), 100});
  const std::vector<float> a = render(tones, 1000, 1);
  const std::vector<float> b = render(tones, 1000, 4096);
  const std::size_t n = std::min(a.size(), b.size());
  ASSERT_GT(n, sampleOfUnit(4000));
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(a[i], b[i]) << i;
}

TEST(Synthesizer, SilenceEndsAllSoundAndFreesTheQueue) {
  ToneQueue queue;
  Synthesizer synth(queue, kRate);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(queue.push(Tone{divisorOf(1000), 100}));
  std::vector<float> x(10000);
  synth.render(x.data(), 5000);
  queue.silence();
  synth.render(x.data() + 5000, 5000);
  EXPECT_EQ(queue.size(), 0);
  // Falls within a millisecond, then nothing.
  EXPECT_TRUE(
      std::all_of(x.begin() + 5000 + kRate / 1000, x.end(), [](float v) { return v == 0; }));
  expectFall(x, 5000 + kRate / 1000, kRate / 1000);
  ASSERT_TRUE(queue.push(Tone{divisorOf(1000), 100}));
  synth.render(x.data(), x.size());
  EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return v == 0; }));
}

// How far the queued tones settle the samples, as the browser's host asks before rendering ahead.
struct SettledCase {
  const char* what;
  std::vector<Tone> tones;  // queued (not yet taken in)
  bool cutThem;             // switched off after queuing
  std::int64_t expected;    // samples from the start; -1: without limit
};

class Settled : public testing::TestWithParam<SettledCase> {};

TEST_P(Settled, UpToARampBeforeASoundingEndOrTheEndOfASilentOne) {
  const SettledCase& c = GetParam();
  ToneQueue queue;
  Synthesizer synth(queue, kRate);
  for (const Tone& t : c.tones) ASSERT_TRUE(queue.push(t));
  if (c.cutThem) queue.cutAtNextTick();
  const std::uint64_t settled = synth.settledUntil();
  if (c.expected < 0) {
    EXPECT_EQ(settled, std::numeric_limits<std::uint64_t>::max());
  } else {
    EXPECT_EQ(settled, static_cast<std::uint64_t>(c.expected));
  }
  // Taking the tones in changes nothing.
  std::vector<float> x(10);
  synth.render(x.data(), x.size());
  if (c.expected >= 10) {
    EXPECT_EQ(synth.settledUntil(), settled);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Settled,
    testing::Values(SettledCase{"nothing queued", {}, false, 0},
                    SettledCase{"sounding tones",
                                {{divisorOf(1000), 10}, {divisorOf(2000), 20}},
                                false,
                                static_cast<std::int64_t>(sampleOfUnit(30)) - kRate / 250},
                    SettledCase{"a silent last tone",
                                {{divisorOf(1000), 10}, {divisorOf(30000), 20}},
                                false,
                                static_cast<std::int64_t>(sampleOfUnit(30))},
                    SettledCase{"switched off", {{divisorOf(1000), 10}}, true, -1}),
    [](const testing::TestParamInfo<SettledCase>& i) {
      std::string name = i.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(Synthesizer, RenderingAheadNoFurtherThanSettledKeepsAQueueShorterThanTheStepWhole) {
  // 32 tones of the sweep's kind last 55 ms; a host renders 90 ms ahead in one step. Stopping
  // where the queued tones settle and refilling the queue gives exactly the samples of a queue
  // kept full; one step to the end would put a fall and a silence into the middle of the sound.
  std::vector<Tone> tones;
  for (int i = 0; i < 400; ++i) tones.push_back(Tone{divisorOf(20000 - 40 * i), 1});
  const std::vector<float> full = render(tones, 0, 16);
  const std::size_t step = kRate * 90 / 1000;
  ToneQueue queue;
  Synthesizer synth(queue, kRate);
  std::vector<float> ahead(full.size());
  std::size_t next = 0;
  while (synth.position() < sampleOfUnit(380)) {
    while (next < tones.size() && queue.push(tones[next])) ++next;
    const std::uint64_t pos = synth.position();
    const std::uint64_t n = std::min<std::uint64_t>(step, synth.settledUntil() - pos);
    ASSERT_GT(n, 0u) << "at " << pos;
    synth.render(ahead.data() + pos, n);
  }
  for (std::size_t i = 0; i < sampleOfUnit(380); ++i) ASSERT_EQ(ahead[i], full[i]) << i;
}

}  // namespace
}  // namespace tonalvia
