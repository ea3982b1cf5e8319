#include "sections/generator/displays.h"

#include <string>

#include "console/numeric.h"
#include "core/big_text.h"

namespace tonalvia {

namespace {

// A digit position: the cell cleared before its digit is drawn anew, and the pen the glyph starts
// from (the left end of its baseline).
struct DigitCell {
  Number x1, y1, x2, y2;
  Number penX, penY;
};

// Inside the five frequency cell frames; a glyph at scale 20 covers 50 x 75 pixels above and to
// the right of the pen.
constexpr DigitCell kFrequencyCells[5] = {
    {130, 162, 190, 79, 135, 162}, {210, 162, 270, 79, 215, 162}, {290, 162, 350, 79, 295, 162},
    {370, 162, 430, 79, 375, 162}, {450, 162, 510, 79, 455, 162},
};

// Inside the step-width readout box; glyphs at scale 8, 20 x 30 pixels.
constexpr DigitCell kStepCells[3] = {
    {479, 240, 501, 274, 480, 273},
    {504, 240, 526, 274, 505, 273},
    {529, 240, 551, 274, 530, 273},
};

// The cell colour: the inner colour of the frequency cell frames.
constexpr Number kCellColour = 7;

// From the pivot 40 units up at scale 8 (80 pixels) in black, and back without drawing, so the pen
// ends at the pivot. Leaves scale 8 for the step digits.
constexpr std::string_view needleString = "s8 c6 u40 bd40";

template <std::size_t N>
void updateCounter(Program& p, const std::string& digits, const DigitCell (&cells)[N],
                   std::array<std::string, N>& shown) {
  for (std::size_t i = 0; i < N; ++i) {
    const std::string digit = digits.substr(i, 1);
    if (digit == shown[i]) continue;  // an unchanged position is not touched
    const DigitCell& c = cells[i];
    p.pc.fillBox(c.x1, c.y1, c.x2, c.y2, kCellColour);
    p.pc.resetPixel(c.penX, c.penY);
    drawDigitGlyph(p, digit);
  }
  for (std::size_t i = 0; i < N; ++i) shown[i] = digits.substr(i, 1);
}

}  // namespace

std::string counterDigits(Number value, int places) {
  const std::string text = standardNumber(value, 7);
  std::string digits(static_cast<std::size_t>(places), '0');
  // The value has place k (k = 1 ones, 2 tens, ...) when it exceeds 10^(k-1) - 1; the ones are
  // always taken from the text.
  Number limit = 0;
  for (int k = 1; k <= places; ++k) {
    const auto fromRight = static_cast<std::size_t>(k);
    if ((k == 1 || value > limit) && fromRight < text.size()) {
      digits[digits.size() - fromRight] = text[text.size() - fromRight];
    }
    limit = limit * 10 + 9;
  }
  return digits;
}

void drawDigitGlyph(Program& p, std::string_view digit) {
  if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') return;
  drawGlyphs(p, digit);
}

void showFrequency(Program& p, Generator& g) {
  // The clamped value is stored, so later presses continue from it.
  if (g.toneFrequency < 37) g.toneFrequency = 37;
  if (g.toneFrequency > 32767) g.toneFrequency = 32767;
  updateCounter(p, counterDigits(g.toneFrequency, 5), kFrequencyCells, g.shownFrequencyDigits);
}

void showStepWidth(Program& p, Generator& g) {
  Console& pc = p.pc;
  // From the step width as the caller left it, before the clamp: 505 turns the needle one degree
  // further than 500.
  const Number turnAngle = 63 - g.stepWidth / 4;

  // The yellow face; it also erases the previous needle.
  pc.fillBox(271, 240, 444, 331, 14);
  // The hub: the end angle lies beyond a full turn and is not reduced, so the arc covers the upper
  // half of the circle and a few degrees more, ending at (349, 331).
  pc.drawArc(357, 330, 8, 7, 0, 9.5);
  pc.resetPixel(357, 330);  // the pen at the pivot
  pc.drawTurnAngle(turnAngle);
  pc.draw(needleString);
  pc.draw("ta0");

  if (g.stepWidth < 0) g.stepWidth = 0;
  if (g.stepWidth > 500) g.stepWidth = 500;
  pc.putImage(70 + g.stepWidth, 365, g.knobImage);
  // The timer's acceleration rule sees this count change since its previous tick.
  p.stepIncrement = p.stepIncrement + 1;

  updateCounter(p, counterDigits(g.stepWidth, 3), kStepCells, g.shownStepDigits);
  pc.draw("s20");
}

}  // namespace tonalvia
