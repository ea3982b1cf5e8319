// The browser's log of what was played (host/web/sound_log.h), for 10 minutes of the hearing
// test's sweep at 48 kHz rendered as the program's worker renders it (about 20 ms at a time): the
// bytes it holds, and the share of a core that rendering it again for a recording takes.
// Goal: a few MB.
#include "host/web/sound_log.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "console/tone_queue.h"
#include "media/synthesizer.h"

namespace {

using tonalvia::Synthesizer;
using tonalvia::Tone;
using tonalvia::ToneQueue;
using tonalvia::web::SoundLog;

constexpr int kRate = 48000;
constexpr std::uint64_t kSeconds = 600;
constexpr std::size_t kCall = 960;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void tenMinutesOfSweep(benchmark::State& state) {
  for (auto _ : state) {
    ToneQueue queue;
    Synthesizer synth(queue, kRate);
    SoundLog log(kRate, kSeconds * kRate);
    std::vector<float> buffer(kCall);
    int hz = 20000;
    log.mapped(1, 0, 0);
    while (synth.position() < kSeconds * kRate) {
      while (queue.push({static_cast<std::uint32_t>(1193182 / hz), 1}))
        hz = hz > 3000 ? hz - 1 : 20000;
      log.render(synth, queue, buffer.data(), buffer.size());
    }
    state.counters["log_MB"] = static_cast<double>(log.bytes()) / 1e6;
    std::vector<float> second(kRate);
    const double start = threadSeconds();
    for (std::uint64_t s = 0; s < kSeconds; ++s)
      log.renderAgain(1, s * kRate, second.data(), second.size());
    benchmark::DoNotOptimize(second.data());
    state.counters["again_core_%"] = 100 * (threadSeconds() - start) / kSeconds;
  }
}
BENCHMARK(tenMinutesOfSweep)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
