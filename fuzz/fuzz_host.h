#pragma once
// The platform of the fuzz targets: a virtual clock that moves only when the program waits, no
// keys, and a tone queue whose tones finish the moment they are queued, so that nothing a target
// does can wait for real time or for a sound that never plays.
#include <cstdio>
#include <cstdlib>

#include "console/console.h"

namespace tonalvia::fuzz {

class FuzzHost : public Host {
 public:
  Time now() override { return now_; }
  void waitUntil(Time t) override {
    if (t > now_) now_ = t;
  }
  void noKeyWaiting() override { now_ += kTimePerPollStep; }
  void waitForToneSlot() override {
    if (pc_) pc_->tones.finishedUpTo(pc_->tones.pushed());
  }
  void attach(const Attachment& pc) override { pc_ = &pc; }

 private:
  Time now_ = 0;
  const Attachment* pc_ = nullptr;
};

// A broken invariant stops the run as a sanitizer report does, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

}  // namespace tonalvia::fuzz
