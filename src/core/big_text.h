#pragma once
#include <string_view>

#include "core/program_state.h"

namespace tonalvia {

// Builds glyphTable: the 49 characters of the large vector font, stored exactly as given.
void buildGlyphTable(Program& p);
// The glyph strings of each character of text (code page 437 bytes) from the current pen at the
// current DRAW scale; each string sets its own colours and leaves the pen at the start of the
// next character. Small letters are drawn as capitals; a character without a glyph leaves no
// trace and takes no space.
void drawGlyphs(Program& p, std::string_view text);
// Embossed capitals at the current DRAW scale; text is code page 437 bytes. The pen goes to
// (x, y), that pixel becomes colour 0, then drawGlyphs(text).
void drawBigText(Program& p, std::string_view text, Number x, Number y);

}  // namespace tonalvia
