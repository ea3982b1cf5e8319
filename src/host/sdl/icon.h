#pragma once
// The window's icon: the program's own (packaging/tonalvia-48.png), built into the program.
#include <SDL.h>

namespace tonalvia::sdl {

// Sets the icon of `window`. The picture is part of the program, so this cannot fail for want
// of a file; a system that takes no icons simply shows none.
void setWindowIcon(SDL_Window* window);

}  // namespace tonalvia::sdl
