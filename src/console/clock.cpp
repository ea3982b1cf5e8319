// The clock tick and the periodic timer event, both driven by the host's clock.
#include <cmath>

#include "console/console.h"
#include "console/detail/state.h"

namespace tonalvia {

namespace {

// The longest pause and timer interval: one day.
constexpr double kMaxSeconds = 86400;

bool validSeconds(Number seconds) {
  return seconds >= 0 && seconds <= kMaxSeconds;
}

std::int64_t ticksOf(Number seconds) {
  return roundHalfEven(seconds * kTicksPerSecond);
}

// A countdown runs in whole ticks; an interval that rounds to 0 ticks expires at every tick,
// like an interval of 1.
std::int64_t period(const ClockState& c) {
  return c.interval > 0 ? c.interval : 1;
}

}  // namespace

void Console::step() {
  ClockState& c = s_->clock;
  const std::int64_t tick = tickAt(host_.now());
  if (tick != c.lastTick) {
    const std::int64_t passed = tick - c.lastTick;
    c.lastTick = tick;
    if (c.enabled) {
      if (passed < c.countdown) {
        c.countdown -= passed;
      } else {
        // However many expiries passed since the last step, the handler runs once.
        c.due = true;
        c.countdown = period(c) - (passed - c.countdown) % period(c);
      }
    }
  }
  if (c.due && !c.inHandler && c.handler) {
    c.due = false;
    c.inHandler = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{c.inHandler};
    // A copy: the handler may register another handler while it runs.
    auto handler = c.handler;
    handler();
  }
}

bool Console::delay(Number seconds) {
  step();
  if (!validSeconds(seconds)) return fail(failure::kIllegalFunctionCall);
  waitTickChanges(host_, s_->clock, ticksOf(seconds), [this] { step(); });
  return true;
}

bool Console::onTimer(Number seconds, std::function<void()> handler) {
  step();
  if (!validSeconds(seconds)) return fail(failure::kIllegalFunctionCall);
  ClockState& c = s_->clock;
  c.interval = ticksOf(seconds);
  c.handler = std::move(handler);
  return true;
}

void Console::timerOn() {
  step();
  ClockState& c = s_->clock;
  c.enabled = true;
  c.due = false;
  c.countdown = period(c);
}

void Console::timerOff() {
  step();
  ClockState& c = s_->clock;
  c.enabled = false;
  c.due = false;
}

}  // namespace tonalvia
