#include "console/console.h"

#include "console/detail/state.h"

namespace tonalvia {

Console::Console(Host& host)
    : s_(std::make_unique<State>()),
      host_(host),
      attachment_{s_->sound.tones, s_->sound.keyboard, s_->screen.screen} {
  host_.attach(attachment_);
}
Console::~Console() = default;

const Screen& Console::screen() const {
  return s_->screen.screen;
}

}  // namespace tonalvia
