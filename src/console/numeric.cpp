#include "console/numeric.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace tonalvia {

int roundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  // Explicit rather than nearbyint: the result must not depend on the floating-point
  // environment another library may have changed.
  double lower = std::floor(v);
  double frac = v - lower;  // exact for doubles in int range
  auto r = static_cast<int>(lower);
  if (frac > 0.5 || (frac == 0.5 && (r % 2) != 0)) ++r;
  return r;
}

int roundedResidue(double v, int modulus) {
  if (!std::isfinite(v) || modulus <= 0) return 0;
  const double lower = std::floor(v);
  const double frac = v - lower;  // exact: v and its floor share their binary exponent range
  const bool lowerOdd = std::fmod(lower, 2.0) != 0;
  const double whole = frac > 0.5 || (frac == 0.5 && lowerOdd) ? lower + 1 : lower;
  // fmod is exact; its result has the sign of `whole`.
  double r = std::fmod(whole, static_cast<double>(modulus));
  if (r < 0) r += modulus;
  return static_cast<int>(r);
}

namespace {

// The exact decimal value of |v|: its significant digits d1 d2 ... (no trailing zeros) and the
// exponent E with |v| = 0.d1d2... x 10^E. A float widened to double is exact, and a float's
// decimal expansion has at most 112 significant digits, so 120 digits after the point of the
// scientific form reproduce it without any rounding. The C library's printf prints the exact
// expansion (glibc and musl both do; floating std::to_chars is missing from some libc++).
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal exactDecimal(float v) {
  char buf[160];
  const double d = std::fabs(static_cast<double>(v));
  const int length = std::snprintf(buf, sizeof buf, "%.120e", d);
  const std::string_view text(buf, length > 0 ? static_cast<std::size_t>(length) : 0);
  Decimal out;
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') out.digits.push_back(text[i]);
  int exp10 = 0;
  for (std::size_t i = e + 2; i < text.size(); ++i) exp10 = exp10 * 10 + (text[i] - '0');
  if (text[e + 1] == '-') exp10 = -exp10;
  out.exponent = exp10 + 1;
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  return out;
}

// Round to `count` significant digits, a following digit of 5 or more rounding up (the decimal
// expansion is exact, so this is rounding half away from zero of the true value).
void roundDigits(Decimal& d, int count) {
  auto n = static_cast<std::size_t>(count);
  if (d.digits.size() > n) {
    bool up = d.digits[n] >= '5';
    d.digits.resize(n);
    if (up) {
      std::size_t i = n;
      while (i > 0) {
        --i;
        if (d.digits[i] != '9') {
          ++d.digits[i];
          break;
        }
        d.digits[i] = '0';
        if (i == 0) {
          d.digits.insert(d.digits.begin(), '1');
          d.digits.pop_back();
          ++d.exponent;
        }
      }
    }
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

std::string exponentForm(const Decimal& d) {
  std::string s(1, d.digits[0]);
  if (d.digits.size() > 1) {
    s += '.';
    s.append(d.digits, 1);
  }
  int e = d.exponent - 1;
  s += e < 0 ? "E-" : "E+";
  s += std::to_string(e < 0 ? -e : e);
  return s;
}

}  // namespace

std::string standardNumber(float v, int digits) {
  if (digits < 1) digits = 1;
  std::string sign = std::signbit(v) && v != 0 ? "-" : " ";
  if (v == 0) return " 0";
  if (std::isnan(v)) return " NaN";
  if (std::isinf(v)) return sign + "INF";
  Decimal d = exactDecimal(v);
  roundDigits(d, digits);
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  std::string body;
  if (n <= e && e <= digits) {
    body = d.digits + std::string(static_cast<std::size_t>(e - n), '0');
  } else if (e > digits) {
    body = exponentForm(d);
  } else if (n - e <= digits) {
    if (e > 0) {
      body = d.digits.substr(0, static_cast<std::size_t>(e)) + "." +
             d.digits.substr(static_cast<std::size_t>(e));
    } else {
      body = "." + std::string(static_cast<std::size_t>(-e), '0') + d.digits;
    }
  } else {
    body = exponentForm(d);
  }
  return sign + body;
}

std::string fileNumber(float v) {
  std::string s = standardNumber(v, 15);
  if (!s.empty() && s[0] == ' ') s.erase(0, 1);
  return s;
}

namespace {

// The numeric part as a plain decimal, sign apart: the value is mantissa x 10^scale.
struct NumericPart {
  bool negative = false;
  std::string mantissa;  // significant digits, no leading zeros; empty for zero
  long long scale = 0;
};

// Digits kept of a longer mantissa. The digits dropped beyond them still count as one sticky
// digit, so a text just above the half-way point between two values never reads as the tie.
constexpr std::size_t kKeptDigits = 800;

NumericPart scanNumber(std::string_view text) {
  // The line reader ignores blanks wherever they stand, also inside the digits.
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  auto isDigit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

  NumericPart part;
  skipBlanks();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    part.negative = text[i] == '-';
    ++i;
  }
  long long pointShift = 0;  // power of ten to apply to the mantissa read as an integer
  bool anyDigit = false;
  bool point = false;
  bool sticky = false;  // a non-zero digit beyond the kept ones
  for (;;) {
    skipBlanks();
    if (isDigit()) {
      anyDigit = true;
      const char c = text[i++];
      if (part.mantissa.empty() && c == '0') {
        if (point) --pointShift;
        continue;
      }
      if (part.mantissa.size() < kKeptDigits) {
        part.mantissa.push_back(c);
        if (point) --pointShift;
      } else {
        sticky = sticky || c != '0';
        if (!point) ++pointShift;
      }
    } else if (!point && i < text.size() && text[i] == '.') {
      point = true;
      ++i;
    } else {
      break;
    }
  }
  if (!anyDigit) return NumericPart{};
  long long exp10 = 0;
  skipBlanks();
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    skipBlanks();
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i] == '-';
      ++i;
    }
    for (;;) {
      skipBlanks();
      if (!isDigit()) break;
      // Saturate: any exponent this large already means infinity or zero.
      if (exp10 < 1000000) exp10 = exp10 * 10 + (text[i] - '0');
      ++i;
    }
    if (expNegative) exp10 = -exp10;
  }
  if (sticky) {
    part.mantissa.push_back('1');
    --pointShift;
  }
  part.scale = exp10 + pointShift;
  return part;
}

// The part rounded once, from its exact decimal value, to T (float or double).
template <typename T>
T convert(const NumericPart& part) {
  T result = 0;
  if (!part.mantissa.empty()) {
    // The value is 0.mantissa x 10^magnitude; beyond double's range decide without parsing.
    const long long magnitude = part.scale + static_cast<long long>(part.mantissa.size());
    if (magnitude > 310) {
      result = std::numeric_limits<T>::infinity();
    } else if (magnitude >= -330) {
      const std::string s = part.mantissa + "e" + std::to_string(part.scale);
      // Out of range reads as infinity or zero, which is what is wanted here.
      fast_float::from_chars(s.data(), s.data() + s.size(), result);
    }
  }
  return part.negative ? -result : result;
}

}  // namespace

double leadingNumber(std::string_view text) {
  return convert<double>(scanNumber(text));
}

std::optional<float> leadingFloat(std::string_view text) {
  const float v = convert<float>(scanNumber(text));
  if (std::isinf(v)) return std::nullopt;
  return v;
}

std::optional<float> toFloat32(double v) {
  if (std::isnan(v)) return static_cast<float>(v);
  // Values from here on round to infinity: the largest float plus half its last place.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (std::fabs(v) >= kOverflow) return std::nullopt;
  return static_cast<float>(v);
}

}  // namespace tonalvia
