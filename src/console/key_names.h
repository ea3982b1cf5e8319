#pragma once
// The PC's keys by name: the keys that give no printable character (the control characters
// ENTER, ESC, Backspace and Tab, and the extended keys, which have the code 0 and a scan code),
// and the names the replay tool's scripts use for them. One table serves the script reader, the
// hosts and the program's screens.
#include <optional>
#include <string>
#include <string_view>

#include "console/keyboard.h"

namespace tonalvia {

namespace keys {
inline constexpr Key kBackspace{8, 0};
inline constexpr Key kTab{9, 0};
inline constexpr Key kEnter{13, 0};
inline constexpr Key kEscape{27, 0};
inline constexpr Key kSpace{32, 0};
inline constexpr Key kF1{0, 59};
inline constexpr Key kF2{0, 60};
inline constexpr Key kF3{0, 61};
inline constexpr Key kF4{0, 62};
inline constexpr Key kF5{0, 63};
inline constexpr Key kF6{0, 64};
inline constexpr Key kF7{0, 65};
inline constexpr Key kF8{0, 66};
inline constexpr Key kF9{0, 67};
inline constexpr Key kF10{0, 68};
inline constexpr Key kHome{0, 71};
inline constexpr Key kUp{0, 72};
inline constexpr Key kPageUp{0, 73};
inline constexpr Key kLeft{0, 75};
inline constexpr Key kRight{0, 77};
inline constexpr Key kEnd{0, 79};
inline constexpr Key kDown{0, 80};
inline constexpr Key kPageDown{0, 81};
inline constexpr Key kInsert{0, 82};
inline constexpr Key kDelete{0, 83};
}  // namespace keys

// The same key: code and scan code (whatever else a key press carries).
constexpr bool sameKey(Key a, Key b) {
  return a.code == b.code && a.scan == b.scan;
}

// Whether a result of inKey() ("x", or "\0" and the scan code) is this key.
bool isKey(std::string_view inKeyResult, Key k);

// The key of a name of the table: "ENTER", "ESC", "BACKSPACE", "TAB", "SPACE", "UP", "DOWN",
// "LEFT", "RIGHT", "HOME", "END", "PGUP", "PGDN", "INS", "DEL", "F1" ... "F10".
std::optional<Key> keyNamed(std::string_view name);

}  // namespace tonalvia
