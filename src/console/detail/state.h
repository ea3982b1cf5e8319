#pragma once
// Console::State gathers the state of the console's pieces. Each piece keeps its own struct in
// its own header, so the pieces can change independently.
#include "console/console.h"
#include "console/detail/clock_state.h"
#include "console/detail/failure_state.h"
#include "console/detail/file_state.h"
#include "console/detail/screen_state.h"
#include "console/detail/sound_state.h"
#include "console/keyboard.h"

namespace tonalvia {

struct Console::State {
  ScreenState screen;    // framebuffer, palette, text cursor, colours, pen, DRAW state, window
                         // (screen.cpp, text.cpp, draw.cpp)
  FailureState failure;  // armed handler, operation count (failure.cpp)
  SoundState sound;      // tone queue (sound.cpp)
  ClockState clock;      // clock tick, timer event (clock.cpp)
  Keyboard keyboard;     // keys typed and not yet read (input.cpp)
  FileState file;        // the open file (file_input.cpp, file_output.cpp)
};

}  // namespace tonalvia
