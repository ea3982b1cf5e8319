#pragma once
// The PC keys that SDL's key and text events stand for.
#include <SDL.h>

#include <optional>

#include "console/keyboard.h"

namespace tonalvia::sdl {

// The PC key an SDL key press stands for, when it is one of the keys that give no text (ENTER,
// ESC, the arrows, F1-F10, ...). Printable characters come from text input instead.
std::optional<Key> keyFromSdl(SDL_Keycode sym, Uint16 mod);

// Presses the characters of a text input event (UTF-8) that the PC keyboard can type: code
// page 437's printable characters; control characters come as key presses.
void pressTypedText(Keyboard& keyboard, const char* utf8);

}  // namespace tonalvia::sdl
