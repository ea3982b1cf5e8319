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

  void attach(const Attachment& pc) override {
    pc_ = &pc;
    synth_ = std::make_unique<Synthesizer>(pc.tones, kRate);
  }
  // What the console handed over, for tests that press keys or look at the queue directly.
  Keyboard& keyboard() { return pc_->keyboard; }
  ToneQueue& toneQueue() { return pc_->tones; }
  const Screen& screen() const { return pc_->screen; }
  // The key arrives in the keyboard buffer once the clock reaches t (keys in the order given).
  void pressAt(Time t, Key k) { pending_.push_back({t, k}); }

  void advanceTo(Time t) {
    if (t <= now_) return;
    now_ = t;
    while (pc_ && !pending_.empty() && pending_.front().at <= now_) {
      pc_->keyboard.press(pending_.front().key);
      pending_.pop_front();
    }
    if (synth_) {
      const std::uint64_t target = samplesBefore(now_, kRate);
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
  const Attachment* pc_ = nullptr;
  std::unique_ptr<Synthesizer> synth_;
};

}  // namespace tonalvia::test
