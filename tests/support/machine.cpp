/*
 * Counts the sounds and pixels a console on the fake host produced, and runs start-up so that an
 * early end comes back as a value.
 */
#include "support/machine.h"

#include "core/sections.h"
#include "support/files.h"

namespace tonalvia::test {

int Machine::beeps() const {
  int n = 0;
  for (const SoundCall& c : host.calls) n += c.kind == SoundCall::Kind::Beep;
  return n;
}

int Machine::count(int x1, int y1, int x2, int y2, int colour) const {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += pc.screen().at(x, y) == colour;
  return n;
}

int Machine::nonZero(int x1, int y1, int x2, int y2) const {
  // An 8 by 16 cell has 128 pixels; if 100 are colour 0, the result is 28.
  return (x2 - x1 + 1) * (y2 - y1 + 1) - count(x1, y1, x2, y2, 0);
}

StartUpOutcome startUpWith(Machine& m, const std::optional<std::string>& settingsBytes) {
  if (settingsBytes) writeFile("Tonalvia.dat", *settingsBytes);
  StartUpOutcome out;
  testing::internal::CaptureStderr();
  try {
    // ProgramEnd is caught here so that the capture of standard error is closed on this path too.
    startUp(m.program);
  } catch (const ProgramEnd& end) {
    out.ended = true;
    out.status = end.status;
  }
  out.err = testing::internal::GetCapturedStderr();
  return out;
}

}  // namespace tonalvia::test
