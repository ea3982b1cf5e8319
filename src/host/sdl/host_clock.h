#pragma once
// The window's clock: monotonic real time since the program started, in the console's units.
#include <chrono>

#include "console/time.h"

namespace tonalvia::sdl {

using Clock = std::chrono::steady_clock;

inline Time timeOf(Clock::duration d) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return static_cast<Time>(static_cast<Wide>(ns) * kTimePerSecond / 1'000'000'000);
}

inline Clock::duration durationOf(Time t) {
  return std::chrono::nanoseconds(
      static_cast<std::int64_t>(static_cast<Wide>(t) * 1'000'000'000 / kTimePerSecond));
}

}  // namespace tonalvia::sdl
