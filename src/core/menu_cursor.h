#pragma once
#include <string>

#include "core/program.h"

namespace tonalvia {

// The cursor screens' shared mechanism (main menu, settings menu, colour dialog, result menu).

// Arms cursorFailureHandler: it puts menuCursor at (cursorX, cursorY) again and resumes.
void armCursorFailureHandler(Program& p);
// putImage(cursorX, cursorY, menuCursor): shows the cursor where the last cursor screen left it.
void showMenuCursor(Program& p);
// One pass of the key loop's first steps: key := inKey(); cursorX, cursorY := penX(), penY();
// an arrow key moves the cursor by cursorStep (erase, then put at the new place; the failure
// handler stops it at the edges). Returns the key for the caller's choices.
std::string pollMenuCursor(Program& p);

}  // namespace tonalvia
