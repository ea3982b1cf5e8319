#pragma once
// Console::State gathers the state of the console's pieces. Each piece keeps its own struct in
// its own header, so the pieces can change independently.
#include "console/console.h"
#include "console/detail/file_state.h"
#include "console/detail/screen_state.h"
#include "console/detail/sound_state.h"

namespace tonalvia {

struct Console::State {
  ScreenState screen;  // framebuffer, palette, text cursor, colours, pen, DRAW state, window,
                       // failure model (screen.cpp, text.cpp, draw.cpp, failure.cpp)
  SoundState sound;    // tone queue, clock, timer event, keyboard (sound.cpp, clock.cpp, input.cpp)
  FileState file;      // the open file (file_input.cpp, file_output.cpp)
};

}  // namespace tonalvia
