#pragma once
// A host for unit tests of the console: a virtual clock that moves only when the program waits,
// no keys but those a test presses (now or at a later time), and no sound output (tones are
// consumed on time).
#include <deque>
#include <memory>
#include <vector>

#include "console/console.h"
#include "media/synthesizer.h"

namespace tonalvia::test {

class FakeHost : public Host {
 public:
  static constexpr int kRate = 48000;

  Time now() override { return now_; }
  void waitUntil(Time t) override { advanceTo(t); }
  void noKeyWaiting() override { advanceTo(now_ + kTimePerPollStep); }
  void waitForToneSlot() override {
    // On to the next tone-unit boundary, where the playing tone may end.
    advanceTo((now_ / kTimePerToneUnit + 1) * kTimePerToneUnit);
  }
  void soundCalled(const SoundCall& c) override { calls.push_back(c); }

  // Must be called once the console exists.
  void attach(Console& pc) {
    console_ = &pc;
    synth_ = std::make_unique<Synthesizer>(pc.toneQueue(), kRate);
  }
  // The key arrives in the keyboard buffer once the clock reaches t (keys in the order given).
  void pressAt(Time t, Key k) { pending_.push_back({t, k}); }

  void advanceTo(Time t) {
    if (t <= now_) return;
    now_ = t;
    while (console_ && !pending_.empty() && pending_.front().at <= now_) {
      console_->keyboard().press(pending_.front().key);
      pending_.pop_front();
    }
    if (synth_) {
      // Sample n plays at n / rate seconds; render every sample that starts before now.
      __extension__ typedef __int128 Wide;
      auto target = static_cast<std::uint64_t>(
          (static_cast<Wide>(now_) * kRate + kTimePerSecond - 1) / kTimePerSecond);
      if (target > synth_->position()) synth_->render(nullptr, target - synth_->position());
    }
  }

  std::vector<SoundCall> calls;

 private:
  struct PendingKey {
    Time at;
    Key key;
  };
  Time now_ = 0;
  std::deque<PendingKey> pending_;
  Console* console_ = nullptr;
  std::unique_ptr<Synthesizer> synth_;
};

}  // namespace tonalvia::test
