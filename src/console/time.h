#pragma once
#include <cstdint>

namespace tonalvia {

// Time is counted in exact integer units so that ticks, tone units and the replay tool's 0.1 ms
// poll step are all whole numbers: the PC timer runs at 1193180 Hz and a clock tick is 65536 of
// its counts (18.20648193359375 Hz); 0.1 ms needs a further factor of 10^4.
using Time = std::int64_t;

inline constexpr Time kTimePerSecond = 1193180LL * 10000;  // 11 931 800 000 per second
inline constexpr Time kTimePerTick = 65536LL * 10000;      // 1 / 18.20648193359375 s
inline constexpr Time kTimePerToneUnit = kTimePerTick / 32;
inline constexpr Time kTimePerPollStep = kTimePerSecond / 10000;  // 0.1 ms
inline constexpr double kTicksPerSecond = 18.20648193359375;

// The clock tick number at time t (ticks change at multiples of kTimePerTick).
inline constexpr std::int64_t tickAt(Time t) {
  return t / kTimePerTick;
}

}  // namespace tonalvia
