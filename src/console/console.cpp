#include "console/console.h"

#include "console/detail/state.h"

namespace tonalvia {

Console::Console(Host& host)
    : s_(std::make_unique<State>()),
      host_(host),
      attachment_{s_->sound.tones, s_->keyboard, s_->screen.screen} {
  host_.attach(attachment_);
}
Console::~Console() = default;

ScreenState& Console::screenStep() {
  step();
  ++s_->failure.operations;
  return s_->screen;
}

void Console::reportTestResult(const TestResult& result) {
  // A host that cannot keep the record (no memory left for it) must not end the program over it.
  try {
    host_.testFinished(result);
  } catch (const std::exception&) {
  }
}

const Screen& Console::screen() const {
  return s_->screen.screen;
}

}  // namespace tonalvia
