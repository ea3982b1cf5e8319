#pragma once
// A host on virtual time: its clock moves only while the program waits, and then exactly to the
// time waited for, so that a run takes no real time and gives the same result on every machine.
// The replay tool's host, the tests' host and the fuzz targets' host are this one with keys and
// outputs of their own.
//
// The tone queue's clock is the synthesiser at 48 kHz: as virtual time moves on, every sample that
// starts before the new time is rendered, consuming tones exactly as the window's audio device
// would (into a recording, or computing nothing where none is made). A host that must never wait
// for a tone's length (a fuzz target, whose input may ask for hours of sound) ends each tone the
// moment the queue is full instead.
#include <cstddef>
#include <memory>
#include <vector>

#include "console/host.h"
#include "media/synthesizer.h"

namespace tonalvia::media {

class VirtualHost : public Host {
 public:
  static constexpr int kSampleRate = 48000;
  enum class Tones { Played, EndAtOnce };

  explicit VirtualHost(Tones tones = Tones::Played) : tones_(tones) {}

  void attach(const Attachment& pc) override;
  Time now() override { return now_; }
  void waitUntil(Time t) override { advanceTo(t); }
  // A poll that found no key costs exactly one polling step of virtual time.
  void noKeyWaiting() override { advanceTo(now_ + kTimePerPollStep); }
  // The playing tone can only end on the grid of tone units: on to the next point of it (the
  // console checks again on return).
  void waitForToneSlot() override;

 protected:
  // Moves the clock on to t (nothing when t is not later). A host with things to do on the way
  // (the script's events) overrides it and moves in stretches with moveTo.
  virtual void advanceTo(Time t) {
    if (t > now_) moveTo(t);
  }
  // Sets the clock to t and renders the samples that start before it.
  void moveTo(Time t);
  // A host that records the sound: while recording() is true, every rendered block goes to
  // record(), and recorded() follows once the blocks of a move are all out.
  virtual bool recording() const { return false; }
  virtual void record(const float* /*samples*/, std::size_t /*n*/) {}
  virtual void recorded() {}

  const Attachment* pc_ = nullptr;
  Time now_ = 0;

 private:
  Tones tones_;
  std::unique_ptr<Synthesizer> synth_;
  std::vector<float> buffer_;
};

}  // namespace tonalvia::media
