#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tonalvia {

// All program values are 32-bit floats; every assignment rounds to 32 bits.
using Number = float;

// Round to the nearest integer, halves to even. Saturates at the int range and maps NaN to 0, so
// that any float a settings file or a sweep can produce converts without undefined behaviour.
int roundHalfEven(double v);

// v rounded to the nearest whole number (halves to even), modulo `modulus`: 0 ... modulus - 1.
// The residue is that of the whole rounded value, not of one clamped to the int range: a colour
// of 2^32 is 0 modulo 16, as every float from 2^27 on is a multiple of 16. NaN and the
// infinities give 0.
int roundedResidue(double v, int modulus);

// The standard numeric form with `digits` significant digits, computed from the exact decimal
// value of the float: a sign position (blank or "-") then the digits, fixed or exponent form.
// digits = 7 for the screen ("printNumber": " 700", " .01", " 9.999999E-3"), 15 for the file.
std::string standardNumber(float v, int digits);

// The settings file's number form: the 15-digit standard form without the sign blank
// ("9.99999977648258E-3", "700", ".5", "-2").
std::string fileNumber(float v);

// The leading numeric part of a typed line or a file field, as the keyboard line reader and the
// file reader take it: blanks anywhere are skipped ("1 2" reads 12); optional sign, digits,
// decimal point, exponent letter E or D with optional sign and digits. No numeric part gives 0.
// The result is the double nearest to the exact decimal value.
double leadingNumber(std::string_view text);

// The same numeric part rounded once, from its exact decimal value, to 32 bits, as every typed
// line and file field is stored; nothing when that rounding reaches beyond the largest float
// (overflow). Going through a double first would round twice and could land on the wrong
// neighbour of a text just above a half-way point.
std::optional<float> leadingFloat(std::string_view text);

// The value rounded to 32 bits, or nothing when it is too large for a 32-bit float (overflow).
std::optional<float> toFloat32(double v);

}  // namespace tonalvia
