// The one UTF-8 decoder, which the program's texts, the window's typed text and the replay
// tool's key names all go through: what is one character, and what is no UTF-8 at all.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"

namespace tonalvia {
namespace {

struct Case {
  std::string bytes;
  std::size_t length;  // 0: not valid UTF-8
  char32_t c;
};

TEST(Utf8, DecodesOneSequenceOrRefusesIt) {
  const Case cases[] = {
      {"a", 1, U'a'},
      {"\xC3\xA4x", 2, U'ä'},
      {"\xE2\x82\xAC", 3, U'€'},
      {"\xF0\x9F\x8E\xB5", 4, U'\U0001F3B5'},
      {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
      {"", 0, 0},
      {"\xC3", 0, 0},              // cut off
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xFF", 0, 0},              // no lead byte at all
      {"\xC3x", 0, 0},             // a lead byte without its continuation
      {"\xC0\x81", 0, 0},          // overlong
      {"\xE0\x80\xAF", 0, 0},      // overlong
      {"\xED\xA0\x80", 0, 0},      // U+D800, a surrogate
      {"\xED\xBF\xBF", 0, 0},      // U+DFFF, a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    char32_t decoded = 0;
    const std::size_t length = decodeUtf8(c.bytes, decoded);
    EXPECT_EQ(length, c.length) << "case " << &c - cases;
    if (c.length != 0) {
      EXPECT_EQ(decoded, c.c) << "case " << &c - cases;
    }
  }
}

TEST(Utf8, WhatIsNoCharacterIsDroppedByteByByte) {
  // After a surrogate or a cut-off sequence the text goes on with the next character.
  EXPECT_EQ(cp437FromUtf8("a\xED\xA0\x80\xC3\xA4"), "a\x84");
  EXPECT_EQ(cp437FromUtf8("\xF4\x90\x80\x80z"), "z");
  EXPECT_EQ(cp437FromUtf8("\xE2\x82"), "");
}

}  // namespace
}  // namespace tonalvia
