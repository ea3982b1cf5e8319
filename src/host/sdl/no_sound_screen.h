#pragma once
// The notice the window shows before the program starts when no sound can be heard: a screen
// of its own, in the PC's text font, never the program's.
#include "console/screen.h"

namespace tonalvia::sdl {

Screen noSoundScreen();

}  // namespace tonalvia::sdl
