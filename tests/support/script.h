#pragma once
// Replay scripts written against virtual time, so that keys fall exactly where a test wants them
// (in the middle of a clock tick, clear of the boundaries at which the timer and the tone queue
// act).
#include <string>
#include <string_view>

#include "console/time.h"

namespace tonalvia::test {

class Script {
 public:
  // Lines that take effect from program start (tones, audio, final).
  explicit Script(std::string_view header = "");
  // Runs the program on to this virtual time, or this clock tick (fractions allowed); never
  // backwards.
  Script& at(Time t);
  Script& atTick(double tick);
  Script& line(std::string_view text);
  Script& keys(std::string_view names);
  Script& shot(std::string_view file);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  Time now_ = 0;
};

}  // namespace tonalvia::test
