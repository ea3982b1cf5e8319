// One pass of the hearing test recorded by the replay tool, end to end: the program queues the
// sweep through the tone operations, the replay host paces it and records what the synthesiser
// makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

#include "support/spectrum.h"
#include "support/test_support.h"

namespace tonalvia::test {
namespace {

// Runs of sound separated by at least 10 ms of silence: [begin, end) sample indices, where begin
// is the ramp's first (zero-gain) sample.
struct SoundSpan {
  std::size_t begin, end;
};

std::vector<SoundSpan> soundSpans(const std::vector<float>& x) {
  std::vector<SoundSpan> runs;
  std::size_t i = 0;
  while (i < x.size()) {
    while (i < x.size() && x[i] == 0) ++i;
    if (i == x.size()) break;
    SoundSpan r{i - 1, i};
    std::size_t zeros = 0;
    for (; i < x.size() && zeros < 480; ++i) {
      if (x[i] != 0) {
        zeros = 0;
        r.end = i + 1;
      } else {
        ++zeros;
      }
    }
    runs.push_back(r);
  }
  return runs;
}

TEST(SweepRecording, AWholePassIsCleanExactAndNeverClips) {
  // Start the test, press nothing: the sweep runs from 20000 Hz to 3000 Hz and ends in the error
  // screen with its beep.
  ReplayRun run =
      runReplay("audio sweep.wav\ntones tones.log\nwait 5\nkey 1\nwait 1\nkey ENTER\nwait 40\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Wav wav = readWav(run.file("sweep.wav"));
  ASSERT_EQ(wav.sampleRate, 48000);
  const std::vector<float>& x = wav.samples;

  float peak = 0;
  for (float v : x) peak = std::max(peak, std::abs(v));
  EXPECT_LE(20 * std::log10(peak), -6);

  // The first sweep tone's call time, from the tone log.
  double firstCall = -1;
  for (const ToneLine& t : readToneLog(run.file("tones.log"))) {
    if (t.kind == "sound" && t.hz == 20000) {
      firstCall = t.time;
      break;
    }
  }
  ASSERT_GT(firstCall, 0);

  const std::vector<SoundSpan> runs = soundSpans(x);
  const auto sweep = std::max_element(
      runs.begin(), runs.end(),
      [](const SoundSpan& a, const SoundSpan& b) { return a.end - a.begin < b.end - b.begin; });
  ASSERT_NE(sweep, runs.end());
  // It starts at the first tone-unit grid point after the call and lasts 17001 tone units; the
  // error screen's beep (144 units) was queued while the last sweep tones played, so it follows
  // without a gap.
  const double unitSamples = 48000.0 * 2048 / 1193180;
  EXPECT_GE(static_cast<double>(sweep->begin), firstCall * 48000 - 1);
  EXPECT_LE(static_cast<double>(sweep->begin), firstCall * 48000 + unitSamples + 1);
  EXPECT_NEAR(static_cast<double>(sweep->end - sweep->begin), (17001 + 144) * unitSamples, 1.5);

  // Below 2500 Hz lies nothing a tone of the sweep contains. The sweep alone: up to where the
  // beep begins, the last 0.1 s faded out smoothly so that the cut adds nothing. With the retunes
  // gliding this is -119 dB (an instant step at every change of the divisor left -82 dB).
  const auto length = static_cast<std::size_t>(17001 * unitSamples);
  std::vector<float> sweepAlone(x.begin() + static_cast<std::ptrdiff_t>(sweep->begin),
                                x.begin() + static_cast<std::ptrdiff_t>(sweep->begin + length));
  constexpr std::size_t kFade = 4800;
  for (std::size_t i = 0; i < kFade; ++i) {
    sweepAlone[length - 1 - i] *=
        static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / kFade));
  }
  const double below = energyBelowDb(sweepAlone, 48000, 2500);
  RecordProperty("below_2500_Hz_dB", std::to_string(below));
  EXPECT_LE(below, -115);
}

}  // namespace
}  // namespace tonalvia::test
