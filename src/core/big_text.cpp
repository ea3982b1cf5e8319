#include "core/big_text.h"

#include <string>
#include <utility>

namespace tonalvia {

namespace {

// Code page 437 bytes of the letters outside ASCII that the font knows.
constexpr unsigned char kSmallAUmlaut = 0x84;
constexpr unsigned char kSmallOUmlaut = 0x94;
constexpr unsigned char kSmallUUmlaut = 0x81;
constexpr unsigned char kCapitalAUmlaut = 0x8E;
constexpr unsigned char kCapitalOUmlaut = 0x99;
constexpr unsigned char kCapitalUUmlaut = 0x9A;
constexpr unsigned char kSharpS = 0xE1;

// Two 2 x 1 boxes over a base letter of advance 12; the pen ends where the letter left it, so
// an umlaut takes exactly the space of its base letter.
constexpr const char* kUmlautDots =
    " bl10 bu16 c8 r2 u1 c15 l2 d1 c8 br 4 r2 u1 c15 l2 d1 bd16 br6";

// The glyph strings as the font was drawn: 15 units high, pen at the left end of the baseline,
// ending with a blank move to the next character. Their stray blanks ("br 12", leading blanks)
// are part of the data and are kept; the DRAW interpreter skips them.
// One glyph a line (the number is its advance in units).
// clang-format off
const std::pair<unsigned char, const char*> kGlyphs[] = {
    {'A', "c8 r3 u7 r4 c15 d7 c8 r3 u15 c15 l10 d15 bu10 br3 r4 u2 c8 l4 d2 bd10 br9"},  // 12
    {'B', " c8 r11 u15 c15 l11 d2 c8 r1 c15 d11 l1 d2 be3 br1 r4 u3 c8 l4 d3 bu6 c15 r4 u3 c8 l4 d3 bd9 br9"},  // 13
    {'C', "c8 r9 u3 c15 l6 c8 u9 r6 u3 c15 l9 d15 br19 bl10 br2"},  // 11
    {'D', "c8 r10 u15 c15 l10 d3 c8 r1 c15 d9 l1 d3 bu3 br4 r3 u9 c8 l3 d9 bd3 br8"},  // 12
    {'E', "c8 r10 u3 c15 l7 c8 u3 r7 u3 c15 l7 c8 u3 r7 u3 c15 l10 d15 br12"},  // 12
    {'F', "c8 r3 u6 r5 u3 c15 l5 c8 u3 r7 u3 c15 l10 d15 br 12"},  // 12
    {'G', "c8 r11 u9 c15 l5 d3 c8 r2 c15 d3 l5 c8 u9 r8 u3 c15 l11 d15 br13"},  // 13
    {'H', "c8 r3 u6 r4 c15 d6 c8 r3 u15 c15 l3 d6 l4 c8 u6 c15 l3 d15 br12"},  // 12
    {'I', " c8 r3 u15 c15 l3 d15 br5"},  // 5
    {'J', "c8 r9 u15 c15 l3 d12 l3 c8 u3 c15 l3 d6 br 11"},  // 11
    {'K', "c8 r3 u7 c15 m+3,+7 c8 r4 m-4,-8 m+4,-7 c15 l4 m-3,+5 c8 u5 c15 l3 d15 br12"},  // 12
    {'L', "c8 r9 u3 c15 l6 c8 u12 c15 l3 d15 br 11"},  // 11
    {'M', "c8 r3 u8 c15 m+4,+8 c8 m+4,-8 c15 d8 c8 r3 u15 c15 l3 m-4,+8  c8 m-4,-8 c15 l3 d15 br 16"},  // 16
    {'N', "c8 r3 u8 c15 m+4,+8 c8 r3 u15 c15 l3 d8 c8 m-4,-8 c15 l3 d15 br 12"},  // 12
    {'P', "c8 r3 u7 r7 u8 c15 l10 d15 bu10 br3 r4 u2 c8 l4 d2 bd10 br9"},  // 12
    {'Q', "c8 r10 m+2,-2 c15 m-2,-2 c8 u11 c15 l10 d15 br3 bu12 c8 r4 c15 d5 m-2,+2 c8 m+2,+2 c15 l4 c8 u9 bd12 br11"},  // 14
    {'R', "c8 r3 u7 c15 m+3,+7 c8 r4 m-4,-7 r4 u8 c15 l10 d15 bu10 br3 r4 u2 c8 l4 d2 bd10 br9"},  // 12
    {'S', " c8 r10 u9 c15 l7 c8 u3 r7 u3 c15 l10 d9 c8 r7 c15 d3 l7 d3 br12"},  // 12
    {'T', " br3 c8 r3 u12 r3 u3 c15 l9 d3 c8 r3 c15 d12 br8"},  // 11
    {'U', "c8 r10 u15 c15 l3 d12 l4 c8 u12 c15 l3 d15 br12"},  // 12
    {'V', "c8 br4 r4 m+4,-15 c15 l3 m-3,+10 c8 m-3,-10 c15 l3 m+4,+15 br10"},  // 14
    {'W', "br4 c8 m+3,-7 c15 m+3,+7 c8 m+4,-15 c15 l3 m-2,+6 c8 m-2,-3 c15 m-2,+3 c8 m-2,-6 c15 l3 m+4,+15 br12"},  // 16
    {'X', "c8 r3 m+3,-6 c15 m+3,+6 c8 r3 m-3,-7 m+3,-8 c15 l3 m-3,+6 c8 m-3,-6 c15 l3 m+3,+8 m-3,+7 br14"},  // 14
    {'Y', "br4 c8 r4 u6 m+4,-9 c15 l3 m-3,+5 c8 m-3,-5 c15 l3 m+4,+9 d6 br10"},  // 14
    {'Z', "c8 r10 u3 c15 l7 c8 m+7,-9 u3 c15 l10 d3 c8 r6 c15 m-6,+8 d4 br12"},  // 12
    {'0', "c8 r10 u15 c15 l10 d15 be3 r4 u9 c8 l4 d9 bd3 br9"},  // 12
    {'1', "br4 c8 r3 u15  c15 l4 d3 c8 r1 c15 d12 bl2 br7"},  // 9
    {'2', "c8 r10 u3 c15 l7 c8 u3 r7 u9 c15 l10 d3 c8 r7 c15 d3 l7 d9 br12"},  // 12
    {'3', " c8 r10 u15 c15 l10 d3 c8 r7 c15 d3 l7 d3 c8 r7 c15  d3  l7 d3 br12"},  // 12
    {'4', "br7 c8 r3 u15 c15 l3 d6 l4 c8 u6 c15 l3 d9 c8 r7 c15 d6 br5"},  // 12
    {'5', "c8 r10 u9 c15 l7 c8 u3 r7 u3 c15 l10 d9 c8 r7 c15 d3 l7 d3 br12"},  // 12
    {'6', "c8 r10 u9 c15 l7 c8 u3 r7 u3 c15 l10 d15 br3 bu3 r4 u3 c8 l4 d3 bd3 br9"},  // 12
    {'7', "c8 br6 r3 u15 c15 l9 d3 c8 r6 c15 d12 br5"},  // 11
    {'8', "c8 r10 u15 c15 l10 d15 be3 r4 u3 c8 l4 d3 bu6 c15 r4 u3 c8 l4 d3 bd9 br9"},  // 12
    {'9', " c8 r10 u15 c15 l10 d9 c8 r7 c15 d3 l7 d3 bu9 br3 r4 u3 c8 l4 d3 bd9 br9"},  // 12
    {' ', "br5"},  // 5
    {'.', "c8 r3 u3 c15 l3 d3 br5"},  // 5
    {'\'', "c15 bu15 r3 c8 d3 m-3,+3 c15 u6 bd15 br4"},  // 4
    {'-', "bu6 c8 r8 u3 c15 l8 d3 bd6 br10"},  // 10
    {'+', "br4 bu2 c8 r3 u4 r4 u3 c15 l4 c8 u4 c15 l3 d4 l4 d3 c8 r4 c15 d4 br7 bd2 br2"},  // 13
    {'=', "bu3 r8 u3 l8 d3 bu5 r8 u3 l8 d3 bd 8 br10"},  // 10
    {'/', "c8 r3 m+5,-15 c15 l3 m-5,+15 br12"},  // 12
    {'(', " c8 r4 u3 c15 l2 c8 u9 r2 u3 c15 l4 d15 br6"},  // 6
    {')', "c8 r4 u15 c15 l4 d3 c8 r2 c15 d9 l2 d3 br6"},  // 6
};
// clang-format on

// The font has capitals only; small letters and the three small umlauts are drawn as capitals.
// Everything else, the sharp s included, stays as it is.
unsigned char capital(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  switch (c) {
    case kSmallAUmlaut:
      return kCapitalAUmlaut;
    case kSmallOUmlaut:
      return kCapitalOUmlaut;
    case kSmallUUmlaut:
      return kCapitalUUmlaut;
    default:
      return c;
  }
}

}  // namespace

void buildGlyphTable(Program& p) {
  auto& table = p.glyphTable;
  table.clear();
  for (const auto& [c, s] : kGlyphs) table[c] = {s};
  // The letter O was never drawn separately: it is the digit 0.
  table['O'] = table['0'];
  table[kCapitalAUmlaut] = {table['A'][0], kUmlautDots};
  table[kCapitalOUmlaut] = {table['O'][0], kUmlautDots};
  table[kCapitalUUmlaut] = {table['U'][0], kUmlautDots};
  table[kSharpS] = {table['S'][0], table['S'][0]};
}

void drawGlyphs(Program& p, std::string_view text) {
  for (unsigned char c : text) {
    auto glyph = p.glyphTable.find(capital(c));
    if (glyph == p.glyphTable.end()) continue;  // no glyph: no trace and no space
    for (const std::string& s : glyph->second) {
      if (p.pc.draw(s)) continue;
      // A handler that resumed carries on with the next step; one that did not (start-up's)
      // takes over the flow, so the rest of the text is not drawn.
      if (p.pc.failureActive()) return;
    }
  }
}

void drawBigText(Program& p, std::string_view text, Number x, Number y) {
  p.pc.resetPixel(x, y);
  drawGlyphs(p, text);
}

}  // namespace tonalvia
