#pragma once
#include <initializer_list>
#include <string_view>

#include "core/program_state.h"

namespace tonalvia {

// One line of a text screen: where it starts, its colour and its text (code page 437 bytes).
struct TextLine {
  Number row, column;
  Number colour;
  std::string_view text;
};

// Prints each line with locate and printLine. The colour is set, with the background colour,
// right after the locate of the first line of each run of lines of one colour.
void printTextLines(Program& p, std::initializer_list<TextLine> lines);

}  // namespace tonalvia
