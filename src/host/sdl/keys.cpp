#include "host/sdl/keys.h"

#include <cstdint>

#include "console/cp437.h"
#include "console/key_names.h"

namespace tonalvia::sdl {
namespace {

// Key-down events of the keys that produce no text, as the PC keyboard reports them: the control
// characters ENTER, ESC, Backspace and Tab, and the extended keys with code 0 and their scan code.
struct SdlKey {
  SDL_Keycode sym;
  Key key;
};
constexpr SdlKey kKeys[] = {
    {SDLK_RETURN, keys::kEnter},
    {SDLK_KP_ENTER, keys::kEnter},
    {SDLK_ESCAPE, keys::kEscape},
    {SDLK_BACKSPACE, keys::kBackspace},
    {SDLK_TAB, keys::kTab},
    {SDLK_UP, keys::kUp},
    {SDLK_DOWN, keys::kDown},
    {SDLK_LEFT, keys::kLeft},
    {SDLK_RIGHT, keys::kRight},
    {SDLK_HOME, keys::kHome},
    {SDLK_END, keys::kEnd},
    {SDLK_PAGEUP, keys::kPageUp},
    {SDLK_PAGEDOWN, keys::kPageDown},
    {SDLK_INSERT, keys::kInsert},
    {SDLK_DELETE, keys::kDelete},
    {SDLK_F1, keys::kF1},
    {SDLK_F2, keys::kF2},
    {SDLK_F3, keys::kF3},
    {SDLK_F4, keys::kF4},
    {SDLK_F5, keys::kF5},
    {SDLK_F6, keys::kF6},
    {SDLK_F7, keys::kF7},
    {SDLK_F8, keys::kF8},
    {SDLK_F9, keys::kF9},
    {SDLK_F10, keys::kF10},
};
// With Num Lock off the keypad is the second set of cursor keys, as on the PC keyboard; with it
// on, its digits arrive as text.
constexpr SdlKey kKeypadCursorKeys[] = {
    {SDLK_KP_8, keys::kUp},          {SDLK_KP_2, keys::kDown},     {SDLK_KP_4, keys::kLeft},
    {SDLK_KP_6, keys::kRight},       {SDLK_KP_7, keys::kHome},     {SDLK_KP_1, keys::kEnd},
    {SDLK_KP_9, keys::kPageUp},      {SDLK_KP_3, keys::kPageDown}, {SDLK_KP_0, keys::kInsert},
    {SDLK_KP_PERIOD, keys::kDelete},
};

}  // namespace

std::optional<Key> keyFromSdl(SDL_Keycode sym, Uint16 mod) {
  for (const SdlKey& k : kKeys)
    if (k.sym == sym) return k.key;
  if (!(mod & KMOD_NUM))
    for (const SdlKey& k : kKeypadCursorKeys)
      if (k.sym == sym) return k.key;
  return std::nullopt;
}

void pressTypedText(Keyboard& keyboard, const char* utf8) {
  for (char c : cp437FromUtf8(utf8)) {
    auto b = static_cast<std::uint8_t>(c);
    if (b >= 32 && b != 127) keyboard.press(Key{b, 0});
  }
}

}  // namespace tonalvia::sdl
