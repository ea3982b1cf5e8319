#include "core/menu_cursor.h"

namespace tonalvia {

namespace {

// Scan codes of the arrow keys, the second character of an extended key.
constexpr unsigned char kRight = 77;
constexpr unsigned char kUp = 72;
constexpr unsigned char kDown = 80;
constexpr unsigned char kLeft = 75;

}  // namespace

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
  if (key.size() != 2) return key;
  const auto scan = static_cast<unsigned char>(key[1]);
  const Number step = p.cursorStep;
  if (scan == kRight) {
    pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
    pc.putImage(p.cursorX + step, p.cursorY, p.menuCursor);
  }
  if (scan == kUp) {
    pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
    pc.putImage(p.cursorX, p.cursorY - step, p.menuCursor);
  }
  if (scan == kDown) {
    pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
    pc.putImage(p.cursorX, p.cursorY + step, p.menuCursor);
  }
  if (scan == kLeft) {
    pc.putImage(p.cursorX, p.cursorY, p.menuCursor);
    pc.putImage(p.cursorX - step, p.cursorY, p.menuCursor);
  }
  return key;
}

bool picksMenuItem(std::string_view key, Number cursorY, char digit, Number enterY) {
  if (key == "\r") return cursorY == enterY;
  return key.size() == 1 && key[0] == digit;
}

}  // namespace tonalvia
