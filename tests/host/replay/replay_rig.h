#pragma once
// The replay host driven directly the way the console drives it, with what the console handed it
// kept, so that a test can look at the keys and the tone queue.
#include <string_view>
#include <variant>

#include "console/console.h"
#include "host/replay/replay_host.h"

namespace tonalvia::replay {

class ObservedHost : public ReplayHost {
 public:
  using ReplayHost::ReplayHost;
  void attach(const Attachment& pc) override {
    ReplayHost::attach(pc);
    attachment = &pc;
  }
  const Attachment* attachment = nullptr;
};

struct Rig {
  explicit Rig(std::string_view script) : host(std::get<Script>(parseScript(script))), pc(host) {}
  Keyboard& keyboard() { return host.attachment->keyboard; }
  ToneQueue& tones() { return host.attachment->tones; }
  ObservedHost host;
  Console pc;
};

}  // namespace tonalvia::replay
