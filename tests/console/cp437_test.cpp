/*
 * Checks the conversion between Unicode or UTF-8 text and code page 437 in both directions, first
 * on fixed samples, then over whole ranges of bytes. Characters without a byte and malformed UTF-8
 * are expected to vanish, not to be replaced.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace tonalvia {
namespace {

TEST(Cp437, GermanTextsBecomeTheirBytes) {
  EXPECT_EQ("Hörtest"_cp, "H\x94rtest");
  EXPECT_EQ("ÄÖÜäöüß"_cp, "\x8E\x99\x9A\x84\x94\x81\xE1");
  EXPECT_EQ("schreibgeschützt."_cp, "schreibgesch\x81tzt.");
  EXPECT_EQ("°±²·"_cp, "\xF8\xF1\xFD\xFA");
  EXPECT_EQ("╔═╗"_cp, "\xC9\xCD\xBB");
}

TEST(Cp437, AsciiMapsOneToOneAndMissingCharactersAreDropped) {
  for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(cp437FromUnicode(c), static_cast<int>(c));
  EXPECT_EQ(cp437FromUtf8("a€b"), "ab");       // no euro sign in the code page
  EXPECT_EQ(cp437FromUtf8("a\xFF\xC3"), "a");  // stray and cut-off bytes
  EXPECT_EQ(cp437FromUtf8("\xC0\x81x"), "x");  // overlong form
  EXPECT_EQ(cp437FromUnicode(0x03B2), 0xE1);   // beta shares the sharp s glyph
}

// Bytes below 0x20 must show distinct characters too, but the way back is checked only from 0x20
// on.
TEST(Cp437, EveryByteShowsADistinctCharacterThatMapsBack) {
  for (int b = 1; b < 256; ++b) {
    char32_t u = unicodeFromCp437(static_cast<unsigned char>(b));
    if (b >= 0x20) {
      EXPECT_EQ(cp437FromUnicode(u), b) << b;
    }
    for (int other = 1; other < b; ++other)
      EXPECT_NE(unicodeFromCp437(static_cast<unsigned char>(other)), u) << b << " " << other;
  }
  EXPECT_EQ(unicodeFromCp437(0x01), U'\u263A');
  EXPECT_EQ(unicodeFromCp437(0x7F), U'\u2302');
  EXPECT_EQ(unicodeFromCp437(0xFF), U'\u00A0');
}

// The last check shows that a line feed stays a line feed and does not turn into a picture
// character.
TEST(Cp437, Utf8RoundTripOfAllPrintableBytes) {
  std::string all;
  for (int b = 0x20; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(cp437FromUtf8(utf8FromCp437(all)), all);
  EXPECT_EQ(utf8FromCp437("H\x94rtest\n"), "Hörtest\n");
}

}  // namespace
}  // namespace tonalvia
