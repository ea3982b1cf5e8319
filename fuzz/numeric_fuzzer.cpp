// The numeric part of a typed line or a file field, and the two written forms of a number.
//  - leadingNumber reads the same value as the C library's correctly rounded strtod reads from
//    the numeric part written out plainly (blanks removed, D as E), as long as the digits stay
//    within what leadingNumber keeps (800 significant digits);
//  - toFloat32 refuses exactly the values that round beyond the largest float;
//  - leadingFloat reads the same 32-bit value as the C library's strtof, which rounds the exact
//    decimal once, and refuses exactly what strtof reads as an infinity;
//  - every finite float written in the file form reads back as the same value, and in the screen
//    form (7 digits) as a value within half a unit of its seventh digit.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "console/numeric.h"
#include "fuzz_host.h"

namespace {

using namespace tonalvia;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The numeric part of a line as plain text for strtod, and its count of significant digits.
struct Plain {
  std::string text;
  std::size_t significant = 0;
  bool hugeExponent = false;
};

Plain plainNumber(std::string_view line) {
  std::string s;
  for (char c : line)
    if (!isBlank(c)) s.push_back(c);
  Plain p;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) p.text.push_back(s[i++]);
  bool any = false, point = false, nonZero = false;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) {
      any = true;
      nonZero = nonZero || s[i] != '0';
      if (nonZero) ++p.significant;
      p.text.push_back(s[i]);
    } else if (s[i] == '.' && !point) {
      point = true;
      p.text.push_back('.');
    } else {
      break;
    }
  }
  if (!any) {
    p.text = "0";
    return p;
  }
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exponent = "e";
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent.push_back(s[i++]);
    std::size_t digits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i, ++digits) exponent.push_back(s[i]);
    if (digits == 0) exponent += '0';
    p.hugeExponent = digits > 6;
    p.text += exponent;
  }
  return p;
}

void checkReading(std::string_view line) {
  const double value = leadingNumber(line);
  FUZZ_CHECK(!std::isnan(value));
  const Plain plain = plainNumber(line);
  if (plain.significant <= 800 && !plain.hugeExponent) {
    const double expected = std::strtod(plain.text.c_str(), nullptr);
    FUZZ_CHECK(value == expected);
    FUZZ_CHECK(std::signbit(value) == std::signbit(expected));
  }
  if (!plain.hugeExponent) {
    const std::optional<float> once = leadingFloat(line);
    const float expected = std::strtof(plain.text.c_str(), nullptr);
    if (std::isinf(expected)) {
      FUZZ_CHECK(!once);
    } else {
      FUZZ_CHECK(once && *once == expected && std::signbit(*once) == std::signbit(expected));
    }
  }
  const std::optional<float> f = toFloat32(value);
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (f) {
    FUZZ_CHECK(std::isfinite(*f));
    FUZZ_CHECK(*f == static_cast<float>(value));
  } else {
    // Refused: beyond the largest float by at least half its last place.
    FUZZ_CHECK(std::fabs(value) > kLargest);
    FUZZ_CHECK(std::isinf(static_cast<float>(value)));
  }
}

void checkForms(float v) {
  if (!std::isfinite(v)) return;
  const std::string file = fileNumber(v);
  FUZZ_CHECK(!file.empty() && file.size() <= 22);
  FUZZ_CHECK(file.find(' ') == std::string::npos);
  const std::optional<float> back = leadingFloat(file);
  FUZZ_CHECK(back && *back == v);
  // The file form is the 15-digit standard form without its sign blank.
  FUZZ_CHECK((v < 0 ? "" : " ") + file == standardNumber(v, 15));

  const std::string screen = standardNumber(v, 7);
  FUZZ_CHECK(screen.size() >= 2 && screen.size() <= 14);
  FUZZ_CHECK(screen[0] == (v < 0 ? '-' : ' '));
  const double shown = leadingNumber(screen);
  const double exact = v;
  FUZZ_CHECK(std::fabs(shown - exact) <= std::fabs(exact) * 5.000001e-7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  checkReading(line);
  if (const std::optional<float> f = leadingFloat(line)) checkForms(*f);
  // The raw bits as a float reach the values no text in a corpus leads to quickly (subnormals,
  // the largest floats).
  if (size >= 4) {
    float bits;
    std::memcpy(&bits, data, sizeof bits);
    checkForms(bits);
  }
  return 0;
}
