#include "core/text_lines.h"

#include <optional>

namespace tonalvia {

void printTextLines(Program& p, std::initializer_list<TextLine> lines) {
  std::optional<Number> colour;
  for (const TextLine& line : lines) {
    p.pc.locate(line.row, line.column);
    if (colour != line.colour) {
      p.pc.setColor(line.colour, p.backgroundColour);
      colour = line.colour;
    }
    p.pc.printLine(line.text);
  }
}

}  // namespace tonalvia
