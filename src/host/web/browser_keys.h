#pragma once
// Which browser key events are the program's keys. The page calls preventDefault() only for
// those, so that every key the program never reads (Ctrl and Alt combinations, F12, keys the code
// page has no character for) keeps doing what the browser does with it.
#include <optional>
#include <string_view>

#include "console/keyboard.h"

namespace tonalvia::web {

// What a KeyboardEvent carries that decides the key: `code` names the physical key, `key` what it
// types or its name ("ä", "Enter", "ArrowUp", "F5", "Dead").
struct BrowserKey {
  std::string_view code;
  std::string_view key;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool altGraph = false;  // getModifierState("AltGraph"): a character typed with AltGr
};

// What the page does with a key-down.
enum class KeyAction {
  None,        // not the program's: the browser handles it
  Press,       // the program's key (see the Key)
  FullScreen,  // F11: the page's full-screen switch
};

struct KeyDecision {
  KeyAction action = KeyAction::None;
  Key key;
};

// ENTER, ESC, Backspace, Tab, the arrows, Home/End/PgUp/PgDn/Ins/Del and F1-F10 as the PC
// keyboard reports them, printable characters as their code page 437 byte.
KeyDecision decideKey(const BrowserKey& event);

}  // namespace tonalvia::web
