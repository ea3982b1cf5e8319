/*
 * Parses the replay tool's tone log into records and picks out those within a span of clock ticks,
 * which is converted to seconds to match the logged times.
 */
#include "support/tone_log.h"

#include <sstream>

#include "console/time.h"
#include "support/files.h"

namespace tonalvia::test {

std::vector<ToneLine> readToneLog(const std::filesystem::path& file) {
  std::vector<ToneLine> log;
  std::istringstream in(readFile(file));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    // Made anew for each line, so fields that a kind does not log keep their defaults.
    ToneLine t;
    fields >> t.time >> t.kind;
    if (t.kind == "sound") {
      fields >> t.hz >> t.ticks >> t.divisor >> t.units;
    } else if (t.kind == "fail") {
      fields >> t.hz >> t.ticks;
    }
    log.push_back(t);
  }
  return log;
}

double secondsAtTick(double ticks) {
  return ticks / kTicksPerSecond;
}

std::vector<ToneLine> tonesBetween(const std::vector<ToneLine>& log, double fromTick,
                                   double toTick) {
  std::vector<ToneLine> part;
  for (const ToneLine& t : log) {
    // A line exactly on the border of two adjoining spans belongs to the later one only.
    if (t.time >= secondsAtTick(fromTick) && t.time < secondsAtTick(toTick)) part.push_back(t);
  }
  return part;
}

}  // namespace tonalvia::test
