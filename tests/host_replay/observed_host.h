#pragma once
// The replay host, keeping what the console handed it so that a test can look at the keys and
// the tone queue.
#include "host/replay/replay_host.h"

namespace tonalvia::replay {

class ObservedHost : public ReplayHost {
 public:
  using ReplayHost::ReplayHost;
  void attach(const Attachment& pc) override {
    ReplayHost::attach(pc);
    attachment = &pc;
  }
  Keyboard& keyboard() { return attachment->keyboard; }
  const Attachment* attachment = nullptr;
};

}  // namespace tonalvia::replay
