#pragma once
#include <cstdint>

#include "console/console.h"

namespace tonalvia {

// The failure model: the one armed handler, whether a failure is being handled, and the count of
// operations started so far, the failure report's step number.
struct FailureState {
  Console::FailureHandler handler;
  bool active = false;
  // Screen, text and DRAW operations started so far.
  std::uint64_t operations = 0;
};

}  // namespace tonalvia
