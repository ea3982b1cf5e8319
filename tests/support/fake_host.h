#pragma once
// A host for unit tests of the console: the virtual host (media/virtual_host.h), whose clock moves
// only when the program waits, with no keys but those a test presses (now or at a later time) and
// no sound output (tones are consumed on time).
#include <deque>
#include <vector>

#include "console/console.h"
#include "media/virtual_host.h"

namespace tonalvia::test {

class FakeHost : public media::VirtualHost {
 public:
  void soundCalled(const SoundCall& c) override { calls.push_back(c); }

  // What the console handed over, for tests that press keys or look at the queue directly.
  Keyboard& keyboard() { return pc_->keyboard; }
  ToneQueue& toneQueue() { return pc_->tones; }
  const Screen& screen() const { return pc_->screen; }
  // The key arrives in the keyboard buffer once the clock reaches t (keys in the order given).
  void pressAt(Time t, Key k) { pending_.push_back({t, k}); }

  void advanceTo(Time t) override {
    if (t <= now_) return;
    moveTo(t);
    while (pc_ && !pending_.empty() && pending_.front().at <= now_) {
      pc_->keyboard.press(pending_.front().key);
      pending_.pop_front();
    }
  }

  std::vector<SoundCall> calls;

 private:
  struct PendingKey {
    Time at;
    Key key;
  };
  std::deque<PendingKey> pending_;
};

}  // namespace tonalvia::test
