#include "core/menu_cursor.h"

#include "console/key_names.h"

namespace tonalvia {

void armCursorFailureHandler(Program& p) {
  // A move that would put the image partly off the screen fails after the cursor was already
  // erased; drawing it again at the last position read keeps it where it was, so the cursor
  // simply stops at the edges. The put also brings the pen, the cursor's memory, back there.
  p.pc.armFailureHandler([&p](int) {
    p.pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
    return true;
  });
}

void showMenuCursor(Program& p) {
  p.pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
}

std::string pollMenuCursor(Program& p) {
  Console& pc = p.pc;
  std::string key = pc.inKey();
  // After a put the pen stands at the image's top-left corner and nothing else moves it while
  // a cursor screen polls, so the pen is where the cursor is.
  p.cursorX = pc.penX();
  p.cursorY = pc.penY();
  const Number step = p.cursorStep;
  if (isKey(key, keys::kRight)) {
    pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
    pc.putImage(p.cursorX + step, p.cursorY, p.menuCursor);
  }
  if (isKey(key, keys::kUp)) {
    pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
    pc.putImage(p.cursorX, p.cursorY - step, p.menuCursor);
  }
  if (isKey(key, keys::kDown)) {
    pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
    pc.putImage(p.cursorX, p.cursorY + step, p.menuCursor);
  }
  if (isKey(key, keys::kLeft)) {
    pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
    pc.putImage(p.cursorX - step, p.cursorY, p.menuCursor);
  }
  return key;
}

}  // namespace tonalvia
