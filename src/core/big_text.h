#pragma once
#include <string_view>

#include "core/program.h"

namespace tonalvia {

// Builds glyphTable: the 49 characters of the large vector font, stored exactly as given.
void buildGlyphTable(Program& p);
// Embossed capitals at the current DRAW scale; text is code page 437 bytes. The pen goes to
// (x, y), that pixel becomes colour 0, then each character's glyph strings are drawn.
void drawBigText(Program& p, std::string_view text, Number x, Number y);

}  // namespace tonalvia
