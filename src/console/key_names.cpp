/*
 * Looks key names up by a linear search of one constant table, and matches the one- or two-byte
 * strings of inKey() against a key, with no state kept between calls.
 */
#include "console/key_names.h"

#include <array>

namespace tonalvia {
namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};
constexpr std::array kNamedKeys = {
    NamedKey{"ENTER", keys::kEnter},
    NamedKey{"ESC", keys::kEscape},
    NamedKey{"BACKSPACE", keys::kBackspace},
    NamedKey{"TAB", keys::kTab},
    NamedKey{"SPACE", keys::kSpace},
    NamedKey{"UP", keys::kUp},
    NamedKey{"DOWN", keys::kDown},
    NamedKey{"LEFT", keys::kLeft},
    NamedKey{"RIGHT", keys::kRight},
    NamedKey{"HOME", keys::kHome},
    NamedKey{"END", keys::kEnd},
    NamedKey{"PGUP", keys::kPageUp},
    NamedKey{"PGDN", keys::kPageDown},
    NamedKey{"INS", keys::kInsert},
    NamedKey{"DEL", keys::kDelete},
    NamedKey{"F1", keys::kF1},
    NamedKey{"F2", keys::kF2},
    NamedKey{"F3", keys::kF3},
    NamedKey{"F4", keys::kF4},
    NamedKey{"F5", keys::kF5},
    NamedKey{"F6", keys::kF6},
    NamedKey{"F7", keys::kF7},
    NamedKey{"F8", keys::kF8},
    NamedKey{"F9", keys::kF9},
    NamedKey{"F10", keys::kF10},
};

}  // namespace

bool isKey(std::string_view inKeyResult, Key k) {
  // Without the unsigned cast, a code above 127 would compare as negative where char is signed:
  // byte 0xE1 must equal 225.
  if (k.code != 0)
    return inKeyResult.size() == 1 && static_cast<unsigned char>(inKeyResult[0]) == k.code;
  // An empty result matches no key; kUp needs a zero byte then 72, so a typed "H", also 72 but one
  // byte long, fails.
  return inKeyResult.size() == 2 && inKeyResult[0] == '\0' &&
         static_cast<unsigned char>(inKeyResult[1]) == k.scan;
}

// Matching is exact and case-sensitive: "enter" or an empty name gives nullopt.
std::optional<Key> keyNamed(std::string_view name) {
  for (const NamedKey& k : kNamedKeys)
    if (k.name == name) return k.key;
  return std::nullopt;
}

}  // namespace tonalvia
