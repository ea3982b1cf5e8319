#pragma once
#include "console/tone_queue.h"

namespace tonalvia {

// The sound: the tone queue the program appends to and the host's audio side consumes.
struct SoundState {
  ToneQueue tones;
};

}  // namespace tonalvia
