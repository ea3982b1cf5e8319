#pragma once
#include <string>
#include <string_view>

namespace tonalvia {

// The program's texts live in the source as UTF-8; the screen, the keyboard and the settings
// file only ever see code page 437 bytes. This is the one place where the two meet.

// The code page 437 byte of a Unicode code point, or -1 where the code page has none.
int cp437FromUnicode(char32_t c);
// The Unicode code point that a code page 437 byte shows.
char32_t unicodeFromCp437(unsigned char b);
// Decodes one UTF-8 sequence at the start of `s` into `c`; returns its length, or 0 when it is
// not valid UTF-8 (cut off, overlong, a surrogate, beyond U+10FFFF).
std::size_t decodeUtf8(std::string_view s, char32_t& c);
// UTF-8 to code page 437; characters the code page lacks are dropped, and so are the bytes of
// whatever is not valid UTF-8, one by one.
std::string cp437FromUtf8(std::string_view utf8);
// Code page 437 to UTF-8 (for messages on standard error).
std::string utf8FromCp437(std::string_view cp437);

inline namespace literals {
// "Hörtest"_cp: a program text as the code page 437 bytes the screen shows.
inline std::string operator""_cp(const char* s, std::size_t n) {
  return cp437FromUtf8(std::string_view(s, n));
}
}  // namespace literals

}  // namespace tonalvia
