// The browser's recording: what the synthesiser rendered for the worklet, rendered again from the
// log of what it took in, equal sample for sample, wherever the window starts.
#include "host/web/sound_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "console/tone_queue.h"
#include "media/synthesizer.h"

namespace tonalvia::web {
namespace {

constexpr int kRate = 11025;

// A run as the browser's host makes one: tones pushed between render calls of varied sizes, heard
// or not, and the worklet frames each generation played. What every worklet frame carried is kept
// alongside, as the reference.
struct Run {
  explicit Run(std::uint64_t keep) : log(kRate, keep) {}

  ToneQueue queue;
  Synthesizer synth{queue, kRate};
  SoundLog log;
  std::vector<float> rendered;  // by synthesiser frame; zero where rendered unheard
  std::vector<std::size_t> sizes{1, 7, 128, 333, 4096, 64, 5, 1000};
  std::size_t next = 0;
  std::uint32_t divisor = 200;

  // Renders `frames` in calls of the sizes in turn; before each, tones as the program queues
  // them (a sweep's short ones, down in frequency) while the queue has room.
  void play(std::uint64_t frames, bool heard, bool feed) {
    while (frames > 0) {
      if (feed) {
        while (!queue.full()) {
          queue.push({divisor, 1 + divisor % 3});
          divisor = divisor >= 4000 ? 150 : divisor + 37;
        }
      }
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, sizes[next]));
      next = (next + 1) % sizes.size();
      std::vector<float> block(n, 0.0f);
      log.render(synth, queue, heard ? block.data() : nullptr, n);
      rendered.insert(rendered.end(), block.begin(), block.end());
      frames -= n;
    }
  }

  // A render call that takes in a change and renders nothing (the program queued while the
  // worklet needed no frames).
  void takeIn() {
    float none = 0;
    log.render(synth, queue, &none, 0);
  }
};

// Worklet frames of a generation and the synthesiser frames they played (none: before the
// generation was mapped).
struct Played {
  std::uint32_t generation;
  std::uint64_t workletFrom;
  std::uint64_t workletTo;
  std::uint64_t synthFrom;  // of workletFrom; kNone: never mapped
};
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// Two generations: the first from worklet frame 0; a stretch the worklet had to fill as a gap
// (the synthesiser caught up without output); a long tone cut in the middle with tones queued
// after the cut; the page's clock (nothing heard); the second generation mapped from its 300th
// frame on; the program's end.
struct Scenario {
  Run run;
  std::vector<Played> played;

  explicit Scenario(std::uint64_t keep) : run(keep) {
    run.log.mapped(1, 0, 0);
    run.play(9000, true, true);
    run.play(700, false, true);  // the gap
    run.play(6000, true, true);
    // Silence while the sweep's last tones play out, then a low tone, cut a little into it.
    run.play(3000, true, false);
    run.queue.push({30000, 400});
    run.takeIn();
    run.play(2500, true, false);
    run.queue.cutAtNextTick();
    run.queue.push({900, 40});
    run.queue.push({0, 8});
    run.queue.push({1500, 30});
    run.play(4000, true, false);
    played.push_back({1, 0, run.synth.position(), 0});
    run.play(2000, false, true);  // the page's clock
    const std::uint64_t second = run.synth.position();
    run.log.mapped(2, 300, second);
    run.play(5000, true, true);
    run.queue.silence();
    run.play(1500, true, false);
    played.push_back({2, 0, 300, kNone});
    played.push_back({2, 300, 300 + run.synth.position() - second, second});
  }

  // What worklet frame f of a generation carried.
  float reference(std::uint32_t generation, std::uint64_t f) const {
    for (const Played& p : played) {
      if (p.generation != generation || f < p.workletFrom || f >= p.workletTo) continue;
      return p.synthFrom == kNone ? 0.0f : run.rendered[f - p.workletFrom + p.synthFrom];
    }
    return 0.0f;
  }
};

struct Window {
  const char* name;
  std::uint32_t generation;
  std::uint64_t from;
  std::uint64_t frames;
  std::size_t chunk;  // rendered again this many frames at a time
};

void PrintTo(const Window& w, std::ostream* os) {
  *os << w.name;
}

class RenderedAgain : public ::testing::TestWithParam<Window> {};

TEST_P(RenderedAgain, EqualsWhatWasRendered) {
  Scenario s(std::numeric_limits<std::uint64_t>::max());
  const Window w = GetParam();
  std::vector<float> again(w.chunk);
  std::uint64_t sounding = 0;
  for (std::uint64_t f = w.from; f < w.from + w.frames; f += w.chunk) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(w.chunk, w.from + w.frames - f));
    s.run.log.renderAgain(w.generation, f, again.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      // Bit for bit: the same float, zero and its sign included.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(again[i]),
                std::bit_cast<std::uint32_t>(s.reference(w.generation, f + i)))
          << "worklet frame " << f + i;
      sounding += again[i] != 0;
    }
  }
  EXPECT_GT(sounding, w.frames / 4) << "the window holds sound";
}

INSTANTIATE_TEST_SUITE_P(Windows, RenderedAgain,
                         ::testing::Values(Window{"TheWholeFirstGeneration", 1, 0, 25200, 4410},
                                           Window{"FromTheMiddleAcrossTheGap", 1, 5003, 9000, 1000},
                                           Window{"AcrossTheCut", 1, 17500, 7000, 777},
                                           Window{"TheSecondGenerationFromBeforeItsMapping", 2, 0,
                                                  6800, 1024},
                                           Window{"OneFrameAtATime", 2, 1200, 600, 1}),
                         [](const auto& param) { return param.param.name; });

TEST(RenderedAgain, TheGapAndTheFramesBeforeAMappingAreZero) {
  Scenario s(std::numeric_limits<std::uint64_t>::max());
  std::vector<float> gap(700);
  s.run.log.renderAgain(1, 9000, gap.data(), gap.size());
  EXPECT_TRUE(std::all_of(gap.begin(), gap.end(), [](float x) { return x == 0; }));
  std::vector<float> before(300, 1.0f);
  s.run.log.renderAgain(2, 0, before.data(), before.size());
  EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](float x) { return x == 0; }));
  EXPECT_TRUE(s.run.log.knows(1));
  EXPECT_TRUE(s.run.log.knows(2));
  EXPECT_FALSE(s.run.log.knows(3));
}

TEST(RenderedAgain, TheLimitDropsTheFrontOnly) {
  // Keeps 1 s of heard frames, and up to the copy of the state before them (a second more).
  Scenario s(kRate);
  const Scenario whole(std::numeric_limits<std::uint64_t>::max());
  EXPECT_LT(s.run.log.bytes(), whole.run.log.bytes());
  const Played& first = s.played.front();
  const Played& last = s.played.back();
  for (const Window w : {Window{"the second generation", 2, 0, last.workletTo, 1000},
                         Window{"the first one's end", 1, first.workletTo - 4000, 4000, 1000}}) {
    std::vector<float> again(static_cast<std::size_t>(w.frames));
    s.run.log.renderAgain(w.generation, w.from, again.data(), again.size());
    for (std::size_t i = 0; i < again.size(); ++i)
      ASSERT_EQ(again[i], s.reference(w.generation, w.from + i)) << w.name << " " << i;
  }
  std::vector<float> early(4410, 1.0f);
  s.run.log.renderAgain(1, 0, early.data(), early.size());
  EXPECT_TRUE(std::all_of(early.begin(), early.end(), [](float x) { return x == 0; }))
      << "the front is dropped";
}

}  // namespace
}  // namespace tonalvia::web
