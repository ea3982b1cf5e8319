#include "host/web/browser_keys.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/cp437.h"

namespace tonalvia::web {
namespace {

struct NamedKey {
  std::string_view name;  // KeyboardEvent.key
  Key key;
};

// By `key`, not `code`: the keypad with Num Lock off names its keys "ArrowUp", "Home", ... as the
// PC keyboard's second set of cursor keys, and "Enter" covers the keypad's ENTER too.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", {13, 0}},   {"Escape", {27, 0}},    {"Backspace", {8, 0}},  {"Tab", {9, 0}},
    {"ArrowUp", {0, 72}}, {"ArrowDown", {0, 80}}, {"ArrowLeft", {0, 75}}, {"ArrowRight", {0, 77}},
    {"Home", {0, 71}},    {"End", {0, 79}},       {"PageUp", {0, 73}},    {"PageDown", {0, 81}},
    {"Insert", {0, 82}},  {"Delete", {0, 83}},    {"F1", {0, 59}},        {"F2", {0, 60}},
    {"F3", {0, 61}},      {"F4", {0, 62}},        {"F5", {0, 63}},        {"F6", {0, 64}},
    {"F7", {0, 65}},      {"F8", {0, 66}},        {"F9", {0, 67}},        {"F10", {0, 68}},
};

// Some systems report "Unidentified" as the key of keys they do not map; the physical key then
// still says which one it was.
constexpr NamedKey kKeysByCode[] = {
    {"Enter", {13, 0}},    {"NumpadEnter", {13, 0}}, {"Escape", {27, 0}},
    {"Backspace", {8, 0}}, {"Tab", {9, 0}},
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
