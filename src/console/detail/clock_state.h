#pragma once
#include <cstdint>
#include <functional>

#include "console/host.h"
#include "console/time.h"

namespace tonalvia {

// The clock as the console's operations see it, and the periodic timer event.
struct ClockState {
  std::int64_t lastTick = 0;  // clock tick at the previous step
  // Timer event.
  std::int64_t interval = 0;   // ticks
  std::int64_t countdown = 0;  // ticks to the next expiry while enabled
  bool enabled = false;
  bool due = false;        // expired since the handler last ran
  bool inHandler = false;  // the handler is running: its own operations must not re-enter it
  std::function<void()> handler;
};

// Waits until the host clock's tick has changed n times (the first change may come at once, so
// the first tick may be partial). While the timer event is on it wakes at every tick and calls
// step, so that a due handler runs on time.
template <class Step>
void waitTickChanges(Host& host, const ClockState& clock, std::int64_t n, Step step) {
  const std::int64_t target = tickAt(host.now()) + n;
  while (tickAt(host.now()) < target) {
    const std::int64_t next = clock.enabled ? tickAt(host.now()) + 1 : target;
    host.waitUntil(next * kTimePerTick);
    step();
  }
}

}  // namespace tonalvia
