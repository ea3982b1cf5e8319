// The keyboard operations: one key, the key test and the line reader.
#include <cmath>
#include <limits>
#include <string>

#include "console/console.h"
#include "console/detail/state.h"
#include "console/key_names.h"

namespace tonalvia {

namespace {

constexpr std::size_t kMaxLine = 255;

}  // namespace

std::string Console::inKey() {
  step();
  const std::optional<Key> key = s_->keyboard.take();
  if (!key) {
    host_.noKeyWaiting();
    return {};
  }
  if (key->code == 0) return std::string{'\0', static_cast<char>(key->scan)};
  return std::string(1, static_cast<char>(key->code));
}

bool Console::keyWaiting() {
  step();
  if (s_->keyboard.waiting()) return true;
  host_.noKeyWaiting();
  return false;
}

void Console::discardKeys() {
  // The same steps as inKey() until it returns "": each key taken is one operation, and the last,
  // finding none, lets the host poll. Repeats arriving from then on are dropped.
  Keyboard& keyboard = s_->keyboard;
  for (;;) {
    step();
    if (!keyboard.take()) break;
  }
  keyboard.discard();
  host_.noKeyWaiting();
}

Number Console::inputNumber(std::string_view promptCp437) {
  step();
  printText(promptCp437);
  std::string line;
  // Removes the echo of the last character: back one cell (to the end of the row above when the
  // echo had wrapped), a blank over it, and the cursor stays there for the next character.
  auto eraseLast = [&] {
    line.pop_back();
    int row = s_->screen.cursorRow;
    int col = s_->screen.cursorCol - 1;
    if (col < 1) {
      if (row <= 1) return;
      --row;
      col = kTextColumns;
    }
    locate(static_cast<Number>(row), static_cast<Number>(col));
    printText(" ");
    locate(static_cast<Number>(row), static_cast<Number>(col));
  };
  for (;;) {
    step();
    const std::optional<Key> key = s_->keyboard.take();
    if (!key) {
      host_.noKeyWaiting();
      continue;
    }
    if (sameKey(*key, keys::kEnter)) break;
    if (sameKey(*key, keys::kBackspace) || sameKey(*key, keys::kLeft)) {
      if (!line.empty()) eraseLast();
    } else if (sameKey(*key, keys::kEscape)) {
      while (!line.empty()) eraseLast();
    } else if (key->code >= 32 && line.size() < kMaxLine) {
      line.push_back(static_cast<char>(key->code));
      printText(std::string_view(&line.back(), 1));
    }
  }
  printLine("");
  if (const std::optional<float> v = leadingFloat(line)) return *v;
  // Too large for a 32-bit number: infinity of its sign, which every caller's range check
  // rejects.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  return leadingNumber(line) > 0 ? kInf : -kInf;
}

}  // namespace tonalvia
