#pragma once
#include "console/keyboard.h"
#include "console/tone_queue.h"

namespace tonalvia {

struct SoundState {
  ToneQueue tones;
  Keyboard keyboard;
};

}  // namespace tonalvia
