#include "host/replay/tone_log.h"

#include <charconv>

#include "host/replay/script.h"

namespace tonalvia::replay {
namespace {

// Shortest round-trip form; a whole frequency stays in plain digits ("20000", not "2e+04").
std::string shortest(float v, bool fixed) {
  char buf[64];
  auto r = fixed ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                 : std::to_chars(buf, buf + sizeof buf, v);
  if (r.ec != std::errc{}) r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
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
