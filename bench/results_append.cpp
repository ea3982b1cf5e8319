// What keeping a result costs the window after a test: appending one line to a file that holds
// 999 results (a plain append), and to one that holds 1000, where the oldest must go and the
// file is read, rebuilt and replaced whole. Both flush to the disk, as the window does; run it
// in a folder on the disk in question (it works in a new folder beside the current one).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "media/results_file.h"

namespace {

using namespace tonalvia;
namespace fs = std::filesystem;

media::KeptResult sample(int n) {
  media::KeptResult r;
  r.time = "2026-12-25T14:" + std::to_string(10 + n / 60 % 50) + ":" + std::to_string(10 + n % 50) +
           "+01:00";
  r.ear = media::ResultEar::Left;
  r.test.passHz = {12100, 12050, 11990, 12160, 12005.5F};
  r.test.passesRecorded = 5;
  r.test.meanHz = 12061.1F;
  r.test.deviationHz = 61.25F;
  r.test.toleranceHz = 700;
  r.test.parameterOne = 1;
  r.test.parameterTwo = 0.01F;
  r.test.ageBand = "im Diagramm typisch für etwa 31 bis 52 Jahre";
  return r;
}

std::string fileOf(int results) {
  std::string bytes(media::kResultsHeader);
  bytes += '\n';
  for (int n = 0; n < results; ++n) bytes += media::resultLine(sample(n)) + '\n';
  return bytes;
}

void appendTo(benchmark::State& state, int kept) {
  const fs::path dir = fs::current_path() / ("bench-results-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / media::kResultsFileName;
  const std::string before = fileOf(kept);
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
    state.ResumeTiming();
    if (media::appendResult(file, sample(kept)) != media::ResultsWriteError::None)
      state.SkipWithError("the append failed");
  }
  state.SetLabel(std::to_string(before.size()) + " bytes before");
  fs::remove_all(dir);
}

void BM_AppendTo999Results(benchmark::State& state) {
  appendTo(state, 999);
}
BENCHMARK(BM_AppendTo999Results)->Unit(benchmark::kMicrosecond);

void BM_AppendWith1000Kept(benchmark::State& state) {
  appendTo(state, 1000);
}
BENCHMARK(BM_AppendWith1000Kept)->Unit(benchmark::kMicrosecond);

}  // namespace
