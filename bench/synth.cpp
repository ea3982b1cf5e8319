// Continuous synthesis at 48 kHz, as the window's audio callback asks for it (512 frames at a
// time): what share of one core it takes to keep up with real time. Goal: at most 2 %.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "console/tone_queue.h"
#include "media/synthesizer.h"

namespace {

using tonalvia::Synthesizer;
using tonalvia::Tone;
using tonalvia::ToneQueue;

constexpr int kRate = 48000;
constexpr std::size_t kFrames = 512;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// `nextTone` gives the tones the program would queue; the queue is kept full.
template <class NextTone>
void synthesise(benchmark::State& state, NextTone nextTone) {
  ToneQueue queue;
  Synthesizer synth(queue, kRate);
  std::vector<float> buffer(kFrames);
  const double cpuStart = threadSeconds();
  for (auto _ : state) {
    while (queue.push(nextTone())) {
    }
    synth.render(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  const double cpu = threadSeconds() - cpuStart;
  const double audio = static_cast<double>(state.iterations()) * kFrames / kRate;
  // CPU seconds per second of sound, in per cent of one core.
  state.counters["core_%"] = 100 * cpu / audio;
}

void steadyTone(benchmark::State& state) {
  const auto divisor = static_cast<std::uint32_t>(1193182 / state.range(0));
  synthesise(state, [&] { return Tone{divisor, 1}; });
}
// 37 Hz has the most partials (about 300 below 22 kHz); near 20 kHz a single sine; 3000 Hz, the
// end of a sweep, a handful.
BENCHMARK(steadyTone)->Arg(37)->Arg(3000)->Arg(19999);

void hearingTestSweep(benchmark::State& state) {
  // One tone unit per step from 20000 Hz down to 3000 Hz, again and again.
  int hz = 20000;
  synthesise(state, [&] {
    const Tone t{static_cast<std::uint32_t>(1193182 / hz), 1};
    hz = hz > 3000 ? hz - 1 : 20000;
    return t;
  });
}
BENCHMARK(hearingTestSweep);

void generatorLowestTone(benchmark::State& state) {
  // The generator's one-unit tones at its lowest frequency: a retune check at every tone.
  synthesise(state, [] { return Tone{1193182 / 37, 1}; });
}
BENCHMARK(generatorLowestTone);

void glideEveryTone(benchmark::State& state) {
  // The dearest case for the glides: the frequency changes at every one-unit tone, so that the
  // 3 ms glides overlap without end, at the lowest frequencies, whose top partials (about 50 of
  // 300) the taper weighs sample by sample.
  bool high = false;
  synthesise(state, [&] {
    high = !high;
    return Tone{static_cast<std::uint32_t>(1193182 / (high ? 38 : 37)), 1};
  });
}
BENCHMARK(glideEveryTone);

void advanceWithoutSamples(benchmark::State& state) {
  // The replay tool while nothing records: the queue is consumed, no samples computed.
  ToneQueue queue;
  Synthesizer synth(queue, kRate);
  for (auto _ : state) {
    while (queue.push(Tone{1193182 / 37, 1})) {
    }
    synth.render(nullptr, kFrames);
  }
}
BENCHMARK(advanceWithoutSamples);

}  // namespace
