// The tone and pause operations against the test host's virtual clock: argument checks, the tone
// log, the 32-tone queue, switching off at the tick, the beep, pauses and the timer event.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/fake_host.h"

namespace tonalvia {
namespace {

using test::FakeHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A console on the test host whose failure handler records the codes and resumes.
struct Rig {
  FakeHost host;
  Console pc{host};
  std::vector<int> failures;
  Rig() {
    pc.armFailureHandler([this](int code) {
      failures.push_back(code);
      return true;
    });
  }
};

struct SoundCase {
  float hz;
  float ticks;
  SoundCall::Kind kind;
  int divisor;
  std::int64_t units;
};

class SoundArguments : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundArguments, QueueOrFailWithCodeFive) {
  const SoundCase& c = GetParam();
  Rig rig;
  const bool ok = rig.pc.sound(c.hz, c.ticks);
  const bool fails = c.kind == SoundCall::Kind::Fail;
  EXPECT_EQ(ok, !fails);
  EXPECT_EQ(rig.failures, fails ? std::vector<int>{5} : std::vector<int>{});
  ASSERT_EQ(rig.host.calls.size(), 1u);
  const SoundCall& call = rig.host.calls[0];
  EXPECT_EQ(call.kind, c.kind);
  EXPECT_EQ(call.divisor, c.divisor);
  EXPECT_EQ(call.units, c.units);
  EXPECT_EQ(rig.host.toneQueue().size(), c.kind == SoundCall::Kind::Sound ? 1 : 0);
}

using K = SoundCall::Kind;
INSTANTIATE_TEST_SUITE_P(
    Table, SoundArguments,
    testing::Values(
        // The lowest frequency the 16-bit divisor reaches, and the highest accepted (above it the
        // divisor would shrink towards zero).
        SoundCase{36, 1, K::Fail, 0, 0}, SoundCase{37, 1, K::Sound, 32248, 32},
        SoundCase{36.5f, 1, K::Fail, 0, 0},  // rounds half to even: 36
        SoundCase{37.5f, 1, K::Sound, 1193182 / 38, 32}, SoundCase{32767, 1, K::Sound, 36, 32},
        SoundCase{32768, 1, K::Fail, 0, 0}, SoundCase{kNaN, 1, K::Fail, 0, 0},
        SoundCase{kInf, 1, K::Fail, 0, 0}, SoundCase{-1000, 1, K::Fail, 0, 0},
        SoundCase{19999, 0.01f, K::Sound, 59, 1},
        // Lengths: at least one tone unit, rounded half to even, up to 2^26 ticks.
        SoundCase{1000, 0.01f, K::Sound, 1193, 1}, SoundCase{1000, 0.0001f, K::Sound, 1193, 1},
        SoundCase{1000, 0.046875f, K::Sound, 1193, 2},  // 1.5 units
        SoundCase{1000, 0.078125f, K::Sound, 1193, 2},  // 2.5 units
        SoundCase{1000, 2, K::Sound, 1193, 64},
        SoundCase{1000, 67108864, K::Sound, 1193, 2147483648LL},
        SoundCase{1000, 67108872, K::Fail, 0, 0},  // the next float above 2^26
        SoundCase{1000, -0.01f, K::Fail, 0, 0}, SoundCase{1000, kNaN, K::Fail, 0, 0},
        SoundCase{1000, 0, K::Off, 0, 0}, SoundCase{20, 0, K::Fail, 0, 0}));

TEST(SoundQueue, ThirtyThirdCallWaitsUntilTheFirstToneHasFinished) {
  Rig rig;
  for (int i = 0; i < 32; ++i) {
    ASSERT_TRUE(rig.pc.sound(1000 + i, 2));
    ASSERT_EQ(rig.host.now(), 0) << "call " << i + 1 << " waited";
  }
  EXPECT_EQ(rig.host.toneQueue().size(), 32);
  ASSERT_TRUE(rig.pc.sound(2000, 2));
  // The first tone began at time 0 and lasted 64 tone units.
  EXPECT_EQ(rig.host.now(), 64 * kTimePerToneUnit);
  EXPECT_EQ(rig.host.toneQueue().size(), 32);
  ASSERT_EQ(rig.host.calls.size(), 33u);
  EXPECT_EQ(rig.host.calls[32].time, 0) << "logged when called";
}

TEST(SoundQueue, OneUnitTonesPaceASweepAtTheirOwnLength) {
  // 17001 one-unit tones, as a sweep from 20000 Hz down to 3000 Hz queues them: the loop runs
  // exactly as fast as the tones play, 32 ahead of the one sounding.
  Rig rig;
  for (int hz = 20000; hz >= 3000; --hz) ASSERT_TRUE(rig.pc.sound(static_cast<float>(hz), 0.01f));
  EXPECT_EQ(rig.host.now(), (17001 - 32) * kTimePerToneUnit);
}

TEST(SoundQueue, SwitchingOffCutsAtTheNextTickButSparesLaterTones) {
  Rig rig;
  ASSERT_TRUE(rig.pc.sound(440, 100));
  ASSERT_TRUE(rig.pc.sound(880, 100));
  rig.host.advanceTo(kTimePerTick * 3 / 2);
  ASSERT_TRUE(rig.pc.sound(440, 0));
  ASSERT_TRUE(rig.pc.sound(660, 1));  // queued after the off: plays from the cut on
  EXPECT_EQ(rig.host.calls[2].kind, SoundCall::Kind::Off);
  // Just before: a sample that starts before the boundary belongs to the tone (0.1 ms margin).
  rig.host.advanceTo(2 * kTimePerTick - kTimePerPollStep);
  EXPECT_EQ(rig.host.toneQueue().size(), 3);
  rig.host.advanceTo(2 * kTimePerTick);
  EXPECT_EQ(rig.host.toneQueue().size(), 1);
  rig.host.advanceTo(3 * kTimePerTick - kTimePerPollStep);
  EXPECT_EQ(rig.host.toneQueue().size(), 1);
  rig.host.advanceTo(3 * kTimePerTick);
  EXPECT_EQ(rig.host.toneQueue().size(), 0);
}

TEST(SoundQueue, ToneIntoAnIdleQueueStartsAtTheNextToneUnit) {
  Rig rig;
  rig.host.advanceTo(kTimePerToneUnit * 10 + kTimePerToneUnit / 3);
  ASSERT_TRUE(rig.pc.sound(1000, 0.0625f));  // 2 units: from unit 11 to unit 13
  rig.host.advanceTo(kTimePerToneUnit * 13 - kTimePerToneUnit / 10);
  EXPECT_EQ(rig.host.toneQueue().size(), 1);
  rig.host.advanceTo(kTimePerToneUnit * 13);
  EXPECT_EQ(rig.host.toneQueue().size(), 0);
}

TEST(Beep, QueuesItsToneAndReturnsAfterEightTickChanges) {
  struct Case {
    Time start;
    Time returns;
  };
  for (const Case c :
       {Case{0, 8 * kTimePerTick}, Case{kTimePerTick / 4, 8 * kTimePerTick},  // first tick partial
        Case{5 * kTimePerTick, 13 * kTimePerTick}}) {
    Rig rig;
    rig.host.advanceTo(c.start);
    rig.pc.beep();
    EXPECT_EQ(rig.host.now(), c.returns);
    ASSERT_EQ(rig.host.calls.size(), 1u);
    EXPECT_EQ(rig.host.calls[0].kind, SoundCall::Kind::Beep);
    EXPECT_EQ(rig.host.calls[0].time, c.start);
    EXPECT_EQ(rig.host.toneQueue().size(), 0) << "144 units (4.5 ticks) are over";
  }
}

TEST(Beep, ToneOfDivisor1492LastsFourAndAHalfTicks) {
  Rig rig;
  // A timer of one tick looks at the queue at every tick while the beep waits.
  std::vector<int> queued;
  ASSERT_TRUE(rig.pc.onTimer(0.05f, [&] { queued.push_back(rig.host.toneQueue().size()); }));
  rig.pc.timerOn();
  rig.pc.beep();
  const Tone tone = rig.host.toneQueue().tone(0);
  EXPECT_EQ(tone.divisor, 1492u);
  EXPECT_EQ(tone.units, 144u);
  EXPECT_EQ(queued, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(Beep, WaitsForASlotLikeAnyTone) {
  Rig rig;
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(rig.pc.sound(1000, 1));
  rig.pc.beep();
  // A slot freed after the first tone (32 units = 1 tick); then 8 tick changes.
  EXPECT_EQ(rig.host.now(), 9 * kTimePerTick);
}

struct DelayCase {
  Time start;
  float seconds;
  Time returns;  // -1: fails with code 5 and returns at once
};

class Delay : public testing::TestWithParam<DelayCase> {};

TEST_P(Delay, CountsTickChanges) {
  const DelayCase& c = GetParam();
  Rig rig;
  rig.host.advanceTo(c.start);
  const bool ok = rig.pc.delay(c.seconds);
  EXPECT_EQ(ok, c.returns >= 0);
  EXPECT_EQ(rig.failures, c.returns >= 0 ? std::vector<int>{} : std::vector<int>{5});
  EXPECT_EQ(rig.host.now(), c.returns >= 0 ? c.returns : c.start);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Delay,
    testing::Values(DelayCase{0, 0, 0}, DelayCase{kTimePerTick / 2, 0, kTimePerTick / 2},
                    DelayCase{0, 1, 18 * kTimePerTick},  // 18.206 ticks round to 18
                    DelayCase{0, 2, 36 * kTimePerTick},  // 36.41
                    DelayCase{0, 4, 73 * kTimePerTick},  // 72.83
                    // The first tick change comes at the next tick boundary: partial.
                    DelayCase{kTimePerTick * 7 / 10, 1, 18 * kTimePerTick},
                    DelayCase{kTimePerTick - 1, 0.1f, 2 * kTimePerTick},
                    DelayCase{0, 0.02f, 0},  // 0.36 ticks round to none
                    DelayCase{0, 0.03f, kTimePerTick}, DelayCase{0, 86400, 1573040 * kTimePerTick},
                    DelayCase{0, -0.5f, -1}, DelayCase{0, 86401, -1}, DelayCase{0, kNaN, -1}));

// Polls the keyboard until the clock reaches t, and once more: that last step sees t.
void pollUntil(Rig& rig, Time t) {
  while (rig.host.now() < t) rig.pc.keyWaiting();
  rig.pc.keyWaiting();
}

TEST(Timer, HandlerRunsEveryIntervalWhileOn) {
  Rig rig;
  int runs = 0;
  std::vector<Time> at;
  ASSERT_TRUE(rig.pc.onTimer(0.1f, [&] {
    ++runs;
    at.push_back(rig.host.now());
  }));
  // Registered but off until timerOn.
  pollUntil(rig, 10 * kTimePerTick);
  EXPECT_EQ(runs, 0);
  rig.pc.timerOn();  // at tick 10: expiries at ticks 12, 14, 16, ...
  pollUntil(rig, 30 * kTimePerTick);
  EXPECT_EQ(runs, 10);  // 12 ... 30
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(at[0] / kTimePerTick, 12);
  EXPECT_LT(at[0] % kTimePerTick, 2 * kTimePerPollStep) << "runs at the first step after expiry";
  rig.pc.timerOff();
  pollUntil(rig, 60 * kTimePerTick);
  EXPECT_EQ(runs, 10);
}

TEST(Timer, HandlerRunsDuringAPause) {
  Rig rig;
  int runs = 0;
  ASSERT_TRUE(rig.pc.onTimer(0.1f, [&] { ++runs; }));
  rig.pc.timerOn();
  ASSERT_TRUE(rig.pc.delay(2));  // 36 ticks
  EXPECT_EQ(runs, 18);
}

TEST(Timer, ManyExpiriesBetweenTwoStepsRunTheHandlerOnce) {
  Rig rig;
  int runs = 0;
  ASSERT_TRUE(rig.pc.onTimer(0.1f, [&] { ++runs; }));
  rig.pc.timerOn();
  rig.host.advanceTo(21 * kTimePerTick);  // ten expiries without a console operation
  rig.pc.keyWaiting();
  EXPECT_EQ(runs, 1);
  // The countdown kept its phase: the next expiry is at tick 22.
  rig.host.advanceTo(22 * kTimePerTick - 1);
  rig.pc.keyWaiting();
  EXPECT_EQ(runs, 1);
  rig.host.advanceTo(22 * kTimePerTick);
  rig.pc.keyWaiting();
  EXPECT_EQ(runs, 2);
}

TEST(Timer, HandlerIsNeverNestedInItself) {
  Rig rig;
  int depth = 0, maxDepth = 0, runs = 0;
  ASSERT_TRUE(rig.pc.onTimer(0.1f, [&] {
    ++runs;
    maxDepth = std::max(maxDepth, ++depth);
    // The handler's own operations pass several expiries.
    const Time until = rig.host.now() + 7 * kTimePerTick;
    while (rig.host.now() < until) rig.pc.keyWaiting();
    --depth;
  }));
  rig.pc.timerOn();
  pollUntil(rig, 40 * kTimePerTick);
  EXPECT_EQ(maxDepth, 1);
  // Each run takes 7 ticks and passes three expiries; the next run follows at once, once.
  EXPECT_EQ(runs, 7);  // starting at ticks 2, 9, 16, 23, 30, 37 and, at the last poll, 44
}

TEST(Timer, IntervalOutOfRangeFails) {
  Rig rig;
  EXPECT_FALSE(rig.pc.onTimer(-1, [] {}));
  EXPECT_FALSE(rig.pc.onTimer(86401, [] {}));
  EXPECT_EQ(rig.failures, (std::vector<int>{5, 5}));
  EXPECT_TRUE(rig.pc.onTimer(86400, [] {}));
}

}  // namespace
}  // namespace tonalvia
