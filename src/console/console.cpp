#include "console/console.h"

#include "console/detail/state.h"

namespace tonalvia {

Console::Console(Host& host) : s_(std::make_unique<State>()), host_(host) {}
Console::~Console() = default;

const Screen& Console::screen() const {
  return s_->screen.screen;
}
Keyboard& Console::keyboard() {
  return s_->sound.keyboard;
}
ToneQueue& Console::toneQueue() {
  return s_->sound.tones;
}
Host& Console::host() {
  return host_;
}

}  // namespace tonalvia
