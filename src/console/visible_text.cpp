/*
 * Copies text byte by byte, replacing control bytes with printable hex escapes.
 */
#include "console/visible_text.h"

namespace tonalvia {

std::string visibleText(std::string_view s) {
  std::string out;
  for (const char c : s) {
    // Where char is signed, bytes from 128 up would otherwise compare below 32 and be escaped.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b != 127) {
      out += c;
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    // High nibble first: byte 27 gives 1, then b.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace tonalvia
