#include "host/sdl/keys.h"

#include <cstdint>

#include "console/cp437.h"

namespace tonalvia::sdl {
namespace {

// Key-down events of the keys that produce no text, as the PC keyboard reports them: the control
// characters ENTER, ESC, Backspace and Tab, and the extended keys with code 0 and their scan code.
struct SdlKey {
  SDL_Keycode sym;
  Key key;
};
constexpr SdlKey kKeys[] = {
    {SDLK_RETURN, {13, 0}},   {SDLK_KP_ENTER, {13, 0}}, {SDLK_ESCAPE, {27, 0}},
    {SDLK_BACKSPACE, {8, 0}}, {SDLK_TAB, {9, 0}},       {SDLK_UP, {0, 72}},
    {SDLK_DOWN, {0, 80}},     {SDLK_LEFT, {0, 75}},     {SDLK_RIGHT, {0, 77}},
    {SDLK_HOME, {0, 71}},     {SDLK_END, {0, 79}},      {SDLK_PAGEUP, {0, 73}},
    {SDLK_PAGEDOWN, {0, 81}}, {SDLK_INSERT, {0, 82}},   {SDLK_DELETE, {0, 83}},
    {SDLK_F1, {0, 59}},       {SDLK_F2, {0, 60}},       {SDLK_F3, {0, 61}},
    {SDLK_F4, {0, 62}},       {SDLK_F5, {0, 63}},       {SDLK_F6, {0, 64}},
    {SDLK_F7, {0, 65}},       {SDLK_F8, {0, 66}},       {SDLK_F9, {0, 67}},
    {SDLK_F10, {0, 68}},
};
// With Num Lock off the keypad is the second set of cursor keys, as on the PC keyboard; with it
// on, its digits arrive as text.
constexpr SdlKey kKeypadCursorKeys[] = {
    {SDLK_KP_8, {0, 72}}, {SDLK_KP_2, {0, 80}},      {SDLK_KP_4, {0, 75}}, {SDLK_KP_6, {0, 77}},
    {SDLK_KP_7, {0, 71}}, {SDLK_KP_1, {0, 79}},      {SDLK_KP_9, {0, 73}}, {SDLK_KP_3, {0, 81}},
    {SDLK_KP_0, {0, 82}}, {SDLK_KP_PERIOD, {0, 83}},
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
