#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "core/program_state.h"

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

// Whether `key` picks the item with this digit and ENTER row: the digit itself, or ENTER with the
// cursor on that row (only cursorY counts; cursorX may be anywhere).
bool picksMenuItem(std::string_view key, Number cursorY, char digit, Number enterY);

// The key loop of a cursor screen: pollMenuCursor until a key picks one of `items` (each with a
// `digit` and an `enterY`), which is returned. Any other key, and ENTER on a row without an item,
// goes back to polling.
template <typename Item, std::size_t N>
const Item& readMenuChoice(Program& p, const Item (&items)[N]) {
  for (;;) {
    const std::string key = pollMenuCursor(p);
    for (const Item& item : items) {
      if (picksMenuItem(key, p.cursorY, item.digit, item.enterY)) return item;
    }
  }
}

}  // namespace tonalvia
