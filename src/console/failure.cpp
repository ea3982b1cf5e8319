// The failure model: one armed handler, the flag that a failure is being handled, and the
// failure report that ends the program.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "console/detail/state.h"

namespace tonalvia {

void Console::armFailureHandler(FailureHandler handler) {
  s_->screen.failureHandler = std::move(handler);
}

bool Console::failureActive() const {
  return s_->screen.failureActive;
}

bool Console::fail(int code) {
  ScreenState& s = s_->screen;
  if (s.failureHandler && !s.failureActive) {
    s.failureActive = true;
    // A copy: the handler may arm another one (replacing itself) while it runs.
    FailureHandler handler = s.failureHandler;
    if (handler(code)) s.failureActive = false;
    return false;
  }
  // The failure report. The number after "pgm-ctr:" names the failing step as the count of
  // screen, text and DRAW operations the program had started when it failed. It depends on the
  // program's path alone, never on timing (the clock's own steps are not counted), so the same
  // input gives the same number in the window and in a replay.
  s.screen.palette = kDefaultPalette;
  s.screen.border = 0;
  ++s.screen.version;
  screen_ops::lineEnd(s);
  screen_ops::printBytes(
      s, "Error " + std::to_string(code) + " at pgm-ctr: " + std::to_string(s.operations));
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
