#pragma once
#include <string>

#include "console/host.h"

namespace tonalvia::replay {

// One line of the tone log, without the line end:
// "T sound HZ TICKS DIVISOR UNITS", "T off", "T beep" or "T fail HZ TICKS", T in seconds with six
// decimals, TICKS in the shortest form that reads back as the same float.
std::string toneLogLine(const SoundCall& call);

}  // namespace tonalvia::replay
