#pragma once
// The replay tool's tone log, one line a sound or beep call.
#include <filesystem>
#include <string>
#include <vector>

namespace tonalvia::test {

struct ToneLine {
  double time = 0;   // seconds
  std::string kind;  // sound, off, beep, fail
  int hz = 0;
  std::string ticks;  // as logged: the shortest form that reads back as the value passed
  int divisor = 0;
  long units = 0;
};
std::vector<ToneLine> readToneLog(const std::filesystem::path& file);

// Virtual seconds of a point given in clock ticks since program start.
double secondsAtTick(double ticks);
// The lines whose time lies in [fromTick, toTick).
std::vector<ToneLine> tonesBetween(const std::vector<ToneLine>& log, double fromTick,
                                   double toTick);

}  // namespace tonalvia::test
