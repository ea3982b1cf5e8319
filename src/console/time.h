#pragma once
// Time and sample arithmetic, in one place for the console, the synthesiser and the hosts.
#include <cstdint>

namespace tonalvia {

// Products of times with sample rates or powers of ten outgrow 64 bits.
__extension__ typedef __int128 Wide;

// The PC's clocks. The timer's input clock makes the clock tick every 65536 of its counts
// (18.20648193359375 Hz); the tone queue counts in tone units of 1/32 tick. The speaker's
// divisor counts down from 1193182 as the tone operation divides; the tiny difference to the
// tick clock's 1193180 is the hardware's own.
inline constexpr std::int64_t kTimerClockHz = 1193180;
inline constexpr std::int64_t kTimerCountsPerTick = 65536;
inline constexpr std::int64_t kToneUnitsPerTick = 32;
inline constexpr std::int64_t kSpeakerClockHz = 1193182;
inline constexpr double kTicksPerSecond = 18.20648193359375;
static_assert(kTicksPerSecond * kTimerCountsPerTick == kTimerClockHz);

// Time is counted in exact integer units so that ticks, tone units and the replay tool's 0.1 ms
// poll step are all whole numbers: timer counts with a further factor of 10^4 for the 0.1 ms.
using Time = std::int64_t;

inline constexpr Time kTimePerSecond = kTimerClockHz * 10000;  // 11 931 800 000 per second
inline constexpr Time kTimePerTick = kTimerCountsPerTick * 10000;
inline constexpr Time kTimePerToneUnit = kTimePerTick / kToneUnitsPerTick;
inline constexpr Time kTimePerPollStep = kTimePerSecond / 10000;  // 0.1 ms

// The clock tick number at time t (ticks change at multiples of kTimePerTick).
inline constexpr std::int64_t tickAt(Time t) {
  return t / kTimePerTick;
}

// The one rule for "samples at a time", in every host: sample n of an output at `rate` plays at
// n / rate seconds, so by time t the samples 0 ... samplesBefore(t) - 1 have started, the count
// rounded up (a sample exactly at t has not). The audio side has consumed the tone queue up to
// there when the program looks at time t.
inline constexpr std::uint64_t samplesBefore(Time t, int rate) {
  return static_cast<std::uint64_t>((static_cast<Wide>(t) * rate + kTimePerSecond - 1) /
                                    kTimePerSecond);
}

}  // namespace tonalvia
