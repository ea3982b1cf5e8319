#include "support/script.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tonalvia::test {

Script::Script(std::string_view header) : text_(header) {
  if (!text_.empty() && text_.back() != '\n') text_ += '\n';
}

Script& Script::at(Time t) {
  if (t < now_) throw std::logic_error("script times must not go backwards");
  if (t > now_) {
    // Twelve decimals: far finer than a time unit (84 ps), so the tool rounds back to exactly
    // the waits asked for.
    char buf[64];
    std::snprintf(buf, sizeof buf, "wait %.12f",
                  static_cast<double>(t - now_) / static_cast<double>(kTimePerSecond));
    line(buf);
    now_ = t;
  }
  return *this;
}

Script& Script::atTick(double tick) {
  return at(static_cast<Time>(std::llround(tick * static_cast<double>(kTimePerTick))));
}

Script& Script::line(std::string_view text) {
  text_ += text;
  text_ += '\n';
  return *this;
}

Script& Script::keys(std::string_view names) {
  text_ += "key ";
  return line(names);
}

Script& Script::shot(std::string_view file) {
  text_ += "shot ";
  return line(file);
}

}  // namespace tonalvia::test
