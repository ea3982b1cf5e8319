// The tone queue's clock in the browser: the worklet's frames while it plays, the page's clock
// otherwise, handing over without a jump in either direction.
#include "host/web/sound_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tonalvia::web {
namespace {

constexpr int kRate = 44100;
// A run's first sound plays this many frames past the frame its first report gave.
constexpr std::uint64_t kStart = std::uint64_t{kRate} * SoundClock::kStartMs / 1000;

// One update: the page's time in frames, what the worklet last reported, how far the synthesiser
// has rendered; and what the clock must say.
struct Step {
  std::uint64_t page;
  WorkletReport report;
  std::uint64_t rendered;
  std::uint64_t played;
  bool audible;
  bool open = false;  // what was rendered ends in a silence meant to go on
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Clock : public ::testing::TestWithParam<Case> {};

TEST_P(Clock, FollowsTheWorkletWhileItPlays) {
  SoundClock clock(kRate);
  int i = 0;
  for (const Step& s : GetParam().steps) {
    EXPECT_EQ(clock.update(s.page, s.report, s.rendered, s.open), s.played) << "step " << i;
    EXPECT_EQ(clock.audible(), s.audible) << "step " << i;
    ++i;
  }
}

const WorkletReport kSilent{};
const WorkletReport kStarting{false, true, 0, 0};
WorkletReport playing(std::uint32_t generation, std::uint64_t frames) {
  return {true, false, generation, frames};
}

INSTANTIATE_TEST_SUITE_P(
    Handover, Clock,
    ::testing::Values(
        Case{"PageClockUntilSoundStarts",
             {{0, kSilent, 0, 0, false}, {4410, kSilent, 0, 4410, false}}},
        // The first report: the worklet's frame a margin past it plays the synthesiser's next
        // frame; the silence before it moves nothing.
        Case{"WorkletTakesOverWhereThePageStood",
             {{44100, kSilent, 44100, 44100, false},
              {44200, playing(1, 0), 44100, 44100, true},
              {44300, playing(1, kStart - 1), 45000, 44100, true},
              {99999, playing(1, kStart + 512), 46000, 44612, true}}},
        // Reports that stop: the page's clock goes on from the worklet's last frame.
        Case{"PageClockAfterTheWorkletStops",
             {{0, playing(1, 0), 0, 0, true},
              {1000, playing(1, kStart + 1024), 3000, 1024, true},
              {5000, kSilent, 3000, 1024, false},
              {6000, kSilent, 3000, 2024, false}}},
        // A new generation after a stop: what was rendered ahead and never played counts as
        // played, so the worklet's first frame is the synthesiser's next.
        Case{"NewGenerationStartsAfterTheRendered",
             {{0, playing(1, 0), 0, 0, true},
              {1000, playing(1, kStart + 1024), 3000, 1024, true},
              {1100, kSilent, 3000, 1024, false},
              {1200, playing(2, 0), 3000, 3000, true},
              {1300, playing(2, kStart + 256), 3300, 3256, true}}},
        // A report of a newer generation without a stop in between starts over the same way.
        Case{"GenerationChangeWhilePlaying",
             {{0, playing(1, 0), 0, 0, true},
              {0, playing(1, kStart + 2048), 4000, 2048, true},
              {0, playing(2, 128), 4000, 4000, true}}},
        // Sound asked for after a silence: the queue waits while the context resumes, then the
        // worklet's first frame plays what comes next; the page's time meanwhile is not lost
        // to the queue.
        Case{"HoldsWhileTheSoundStarts",
             {{1000, kSilent, 1000, 1000, false},
              {2000, kStarting, 1000, 1000, false},
              {3000, kStarting, 1000, 1000, false},
              {3100, playing(3, 0), 1000, 1000, true},
              {3200, playing(3, kStart + 128), 3000, 1128, true}}},
        Case{"PageClockAgainWhenTheStartGivesUp",
             {{1000, kStarting, 0, 0, false},
              {5000, kStarting, 0, 0, false},
              {5100, kSilent, 0, 100, false}}},
        // The worklet past the end of what was rendered for it (a worker held up, a burst of
        // frames): the frames beyond were a gap, and what was not rendered yet is still to be
        // heard, a margin past the frame reported; the program's time waits for it.
        Case{"RanDryBeginsAgainWhereTheRenderingStands",
             {{0, playing(1, 0), 0, 0, true},
              {0, playing(1, kStart + 1000), 2000, 1000, true},
              {0, playing(1, kStart + 9000), 2000, 2000, true},
              {0, playing(1, kStart + 9000 + kStart - 1), 2000, 2000, true},
              {0, playing(1, kStart + 9000 + kStart + 500), 2600, 2500, true}}},
        // Past the end into a silence meant to go on: the clock goes on with the worklet.
        Case{"OpenSilencePlaysOnPastTheRendered",
             {{0, playing(1, 0), 0, 0, true},
              {0, playing(1, kStart + 1000), 2000, 1000, true},
              {0, playing(1, kStart + 9000), 2000, 9000, true, true}}},
        // Never backwards: the page's clock behind the worklet's last frame waits for it.
        Case{"NeverBackwards",
             {{10000, playing(1, 0), 0, 0, true},
              {10000, playing(1, kStart + 5000), 7000, 5000, true},
              {10001, kSilent, 7000, 5000, false},
              {10000, kSilent, 7000, 5000, false}}}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

TEST(Clock, RendersALeadAheadOnlyWhileHeard) {
  SoundClock clock(kRate);
  clock.update(1000, kSilent, 1000);
  EXPECT_EQ(clock.renderTarget(), 1000u);
  EXPECT_FALSE(clock.began());
  clock.update(1000, playing(1, 0), 1000);
  EXPECT_TRUE(clock.began()) << "the margin's silence is due";
  EXPECT_EQ(clock.renderTarget(), 1000u + kRate * SoundClock::kLeadMs / 1000);
  EXPECT_EQ(clock.workletFrame(1000), kStart);
  EXPECT_EQ(clock.workletFrame(1500), kStart + 500);
  clock.update(1000, playing(1, 128), 3000);
  EXPECT_FALSE(clock.began()) << "once a run";
}

// What is rendered ahead must be topped up at once only when it has run down to a quarter of the
// lead: one burst of the audio thread (20 to 23 ms) leaves more, so a program queuing tones is
// not rendered for with its queue half filled. Nothing heard: nothing to wait for.
TEST(Clock, RunsShortBelowAQuarterOfItsLead) {
  struct Row {
    std::uint64_t leadMs;
    bool heard;
    std::uint64_t aheadFrames;  // rendered beyond the frames played
    bool short_;
  };
  const Row rows[] = {
      {SoundClock::kLeadMs, true, kRate * SoundClock::kLeadMs / 1000, false},
      {SoundClock::kLeadMs, true, kRate * (SoundClock::kLeadMs - 23) / 1000, false},
      {SoundClock::kLeadMs, true, kRate * SoundClock::kLeadMs / 1000 / 4, false},
      {SoundClock::kLeadMs, true, kRate * SoundClock::kLeadMs / 1000 / 4 - 1, true},
      {SoundClock::kLeadMs, true, 0, true},
      {90, true, kRate * 30 / 1000, false},
      {90, true, kRate * 22 / 1000, true},
      {SoundClock::kLeadMs, false, kRate, true},
  };
  for (const Row& r : rows) {
    SoundClock clock(kRate, r.leadMs);
    const WorkletReport report = r.heard ? playing(1, 0) : kSilent;
    clock.update(1000, report, 1000);
    clock.update(1000, r.heard ? playing(1, 4410) : kSilent, 1000);
    const std::uint64_t played = clock.played();
    EXPECT_EQ(clock.runningShort(played + r.aheadFrames), r.short_)
        << "lead " << r.leadMs << " ms, heard " << r.heard << ", " << r.aheadFrames << " ahead";
    if (r.heard) {
      EXPECT_EQ(clock.renderTarget(), played + kRate * r.leadMs / 1000);
    }
  }
}

}  // namespace
}  // namespace tonalvia::web
