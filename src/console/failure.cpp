// The failure model: one armed handler, the flag that a failure is being handled, and the
// failure report that ends the program.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "console/detail/state.h"

namespace tonalvia {

void Console::armFailureHandler(FailureHandler handler) {
  s_->failure.handler = std::move(handler);
}

bool Console::failureActive() const {
  return s_->failure.active;
}

bool Console::fail(int code) {
  FailureState& f = s_->failure;
  if (f.handler && !f.active) {
    f.active = true;
    // A copy: the handler may arm another one (replacing itself) while it runs.
    FailureHandler handler = f.handler;
    if (handler(code)) f.active = false;
    return false;
  }
  ScreenState& s = s_->screen;
  // The failure report. The number after "pgm-ctr:" names the failing step as the count of
  // screen, text and DRAW operations the program had started when it failed. It depends on the
  // program's path alone, never on timing (the clock's own steps are not counted), so the same
  // input gives the same number in the window and in a replay.
  s.screen.palette = kDefaultPalette;
  s.screen.border = 0;
  ++s.screen.version;
  screen_ops::lineEnd(s);
  screen_ops::printBytes(
      s, "Error " + std::to_string(code) + " at pgm-ctr: " + std::to_string(f.operations));
  endProgram(1);
}

void Console::endProgram(int status) {
  ScreenState& s = s_->screen;
  if (status != 0 && !s.transcript.empty()) {
    std::string text = utf8FromCp437(s.transcript);
    if (text.back() != '\n') text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  s_->sound.tones.silence();
  throw ProgramEnd{status};
}

}  // namespace tonalvia
