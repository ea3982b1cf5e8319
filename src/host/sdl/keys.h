#pragma once
// The PC keys that SDL's key and text events stand for.
#include <SDL.h>

#include <optional>

#include "console/keyboard.h"
#include "host/sdl/ear.h"

namespace tonalvia::sdl {

// The PC key an SDL key press stands for, when it is one of the keys that give no text (ENTER,
// ESC, the arrows, F1-F10, ...). Printable characters come from text input instead.
std::optional<Key> keyFromSdl(SDL_Keycode sym, Uint16 mod);

// Presses the characters of a text input event (UTF-8) that the PC keyboard can type: code
// page 437's printable characters; control characters come as key presses. `repeat`: the text
// comes from the system's auto-repeat of a held key.
void pressTypedText(Keyboard& keyboard, const char* utf8, bool repeat);

// The window's own keys for the ear: Ctrl+L, Ctrl+R, Ctrl+B. The program never reads a Ctrl
// combination, so they never reach it.
std::optional<Ear> earKey(SDL_Keycode sym, Uint16 mod);

// Shift, Ctrl, Alt and the like: held while other keys are pressed, they never auto-repeat, so
// letting one go ends no repeat.
bool isModifier(SDL_Keycode sym);

}  // namespace tonalvia::sdl
