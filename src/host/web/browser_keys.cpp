#include "host/web/browser_keys.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "console/key_names.h"

namespace tonalvia::web {
namespace {

struct NamedKey {
  std::string_view name;  // KeyboardEvent.key
  Key key;
};

// By `key`, not `code`: the keypad with Num Lock off names its keys "ArrowUp", "Home", ... as the
// PC keyboard's second set of cursor keys, and "Enter" covers the keypad's ENTER too.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", keys::kEnter},
    {"Escape", keys::kEscape},
    {"Backspace", keys::kBackspace},
    {"Tab", keys::kTab},
    {"ArrowUp", keys::kUp},
    {"ArrowDown", keys::kDown},
    {"ArrowLeft", keys::kLeft},
    {"ArrowRight", keys::kRight},
    {"Home", keys::kHome},
    {"End", keys::kEnd},
    {"PageUp", keys::kPageUp},
    {"PageDown", keys::kPageDown},
    {"Insert", keys::kInsert},
    {"Delete", keys::kDelete},
    {"F1", keys::kF1},
    {"F2", keys::kF2},
    {"F3", keys::kF3},
    {"F4", keys::kF4},
    {"F5", keys::kF5},
    {"F6", keys::kF6},
    {"F7", keys::kF7},
    {"F8", keys::kF8},
    {"F9", keys::kF9},
    {"F10", keys::kF10},
};

// Some systems report "Unidentified" as the key of keys they do not map; the physical key then
// still says which one it was.
constexpr NamedKey kKeysByCode[] = {
    {"Enter", keys::kEnter},         {"NumpadEnter", keys::kEnter}, {"Escape", keys::kEscape},
    {"Backspace", keys::kBackspace}, {"Tab", keys::kTab},
};

bool singleCodePoint(std::string_view utf8) {
  // Continuation bytes are 10xxxxxx; everything else starts a code point.
  return std::count_if(utf8.begin(), utf8.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }) == 1;
}

}  // namespace

KeyDecision decideKey(const BrowserKey& e) {
  const bool printable = !e.key.empty() && singleCodePoint(e.key);
  // AltGr is reported as Ctrl+Alt on some systems; what it types is still a plain character.
  const bool typedWithAltGr = e.altGraph && printable;
  if ((e.ctrl || e.alt || e.meta) && !typedWithAltGr) return {};
  if (e.key == "F11") return {KeyAction::FullScreen, {}};
  for (const NamedKey& k : kNamedKeys)
    if (e.key == k.name) return {KeyAction::Press, k.key};
  if (e.key == "Unidentified")
    for (const NamedKey& k : kKeysByCode)
      if (e.code == k.name) return {KeyAction::Press, k.key};
  if (!printable) return {};
  const std::string cp = cp437FromUtf8(e.key);
  if (cp.size() != 1) return {};
  const auto b = static_cast<std::uint8_t>(cp[0]);
  if (b < 32 || b == 127) return {};
  return {KeyAction::Press, {b, 0}};
}

}  // namespace tonalvia::web
