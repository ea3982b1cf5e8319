#include "host/replay/tone_log.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "host/replay/script.h"

namespace tonalvia::replay {
namespace {

// The fewest significant digits that read back as v, in printf's scientific form
// ("1.5e-05"): printf rounds correctly, so the first precision that round-trips gives the
// nearest such text.
std::string shortestScientific(float v) {
  char buf[32];
  for (int precision = 0;; ++precision) {
    const int n = std::snprintf(buf, sizeof buf, "%.*e", precision, static_cast<double>(v));
    float back = 0;
    fast_float::from_chars(buf, buf + n, back);
    if (back == v || precision >= 8) return std::string(buf, static_cast<std::size_t>(n));
  }
}

// The same digits without an exponent. A whole number is written with its exact digits, however
// large (a failing frequency of 1e9 Hz is logged as 1000000000, not as 1e+09 or 999999999.9).
std::string fixedForm(float v, const std::string& scientific) {
  char buf[64];
  if (v == std::trunc(v)) {
    const int n = std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, buf + n);
  }
  // Not whole: below 2^23 in magnitude, so the significant digits place without loss.
  const std::size_t e = scientific.find('e');
  const int exponent = std::stoi(scientific.substr(e + 1));
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (scientific[i] >= '0' && scientific[i] <= '9') digits.push_back(scientific[i]);
  std::string out = v < 0 ? "-" : "";
  if (exponent < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) digits.resize(whole, '0');
    out += digits.substr(0, whole);
    if (digits.size() > whole) out += "." + digits.substr(whole);
  }
  return out;
}

// Shortest round-trip form; a whole frequency stays in plain digits ("20000", not "2e+04").
// Otherwise the shorter of the fixed and the scientific form, the fixed one on a tie.
std::string shortest(float v, bool fixed) {
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  const std::string scientific = shortestScientific(v);
  std::string plain = fixedForm(v, scientific);
  if (fixed || plain.size() <= scientific.size()) return plain;
  return scientific;
}

}  // namespace

std::string toneLogLine(const SoundCall& call) {
  std::string line = formatSeconds(call.time, 6);
  switch (call.kind) {
    case SoundCall::Kind::Sound:
      line += " sound " + shortest(call.hz, true) + " " + shortest(call.ticks, false) + " " +
              std::to_string(call.divisor) + " " + std::to_string(call.units);
      break;
    case SoundCall::Kind::Off:
      line += " off";
      break;
    case SoundCall::Kind::Beep:
      line += " beep";
      break;
    case SoundCall::Kind::Fail:
      line += " fail " + shortest(call.hz, true) + " " + shortest(call.ticks, false);
      break;
  }
  return line;
}

}  // namespace tonalvia::replay
