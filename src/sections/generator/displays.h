#pragma once
// The frequency generator's displays: the five-digit frequency counter, and the step width shown
// three ways (a three-digit counter, a needle gauge and a knob on the slider scale).
#include <array>
#include <string>
#include <string_view>

#include "core/program_state.h"

namespace tonalvia {

// A slot text that equals no digit, so the first display of a visit draws every position.
inline constexpr std::string_view digitMarker = "*";

// The state of one visit. The acceleration memory (stepIncrement, lastIncrement) is not here: it
// lives in Program because it outlasts the visit.
struct Generator {
  Number toneFrequency = 100;  // Hz, kept within 37 ... 32767 by showFrequency
  Number stepWidth = 10;       // Hz per up or down press, kept within 0 ... 500 by showStepWidth
  Image knobImage;             // 6 x 41, always put by exclusive-or
  // The digit each counter position shows, left to right.
  std::array<std::string, 5> shownFrequencyDigits;
  std::array<std::string, 3> shownStepDigits;
};

// Clamps toneFrequency and redraws the frequency digits that changed. Expects scale 20.
void showFrequency(Program& p, Generator& g);
// Redraws the gauge (needle turned from the step width as the caller left it), clamps stepWidth,
// puts the knob, counts one more stepIncrement, redraws the step digits that changed and leaves
// scale 20. The caller has removed the knob from its previous place.
void showStepWidth(Program& p, Generator& g);
// The glyph of a one-character digit text at the current pen and scale; any other text draws
// nothing.
void drawDigitGlyph(Program& p, std::string_view digit);

// The `places` digits of a whole value as a counter shows them, left to right, one character
// each: taken from the value's standard numeric text where the value has that place, "0" where
// it has not (leading zeros: 100 in five places is "00100").
std::string counterDigits(Number value, int places);

}  // namespace tonalvia
