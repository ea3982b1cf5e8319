#include "console/numeric.h"

#include <charconv>
#include <cmath>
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

namespace {

// The exact decimal value of |v|: its significant digits d1 d2 ... (no trailing zeros) and the
// exponent E with |v| = 0.d1d2... x 10^E. A float widened to double is exact, and a double has a
// finite decimal expansion of at most 767 significant digits; a float's needs at most 112, so
// 120 digits after the point of the scientific form reproduce it without any rounding.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal exactDecimal(float v) {
  char buf[160];
  double d = std::fabs(static_cast<double>(v));
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 120);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  Decimal out;
  std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') out.digits.push_back(text[i]);
  int exp10 = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exp10);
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

double leadingNumber(std::string_view text) {
  // The line reader ignores blanks wherever they stand, also inside the digits.
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  auto isDigit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

  skipBlanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Significant digits without leading zeros, and the position of the decimal point.
  std::string mantissa;
  long long pointShift = 0;  // power of ten to apply to the mantissa read as an integer
  bool anyDigit = false;
  bool point = false;
  for (;;) {
    skipBlanks();
    if (isDigit()) {
      anyDigit = true;
      char c = text[i++];
      if (mantissa.empty() && c == '0') {
        if (point) --pointShift;
        continue;
      }
      // Digits beyond what a double can tell apart only shift the magnitude.
      if (mantissa.size() < 800) {
        mantissa.push_back(c);
        if (point) --pointShift;
      } else if (!point) {
        ++pointShift;
      }
    } else if (!point && i < text.size() && text[i] == '.') {
      point = true;
      ++i;
    } else {
      break;
    }
  }
  if (!anyDigit) return 0.0;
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
  if (mantissa.empty()) return negative ? -0.0 : 0.0;
  long long scale = exp10 + pointShift;
  // The value is 0.mantissa x 10^(magnitude); beyond double's range decide without parsing.
  long long magnitude = scale + static_cast<long long>(mantissa.size());
  double result;
  if (magnitude > 310) {
    result = std::numeric_limits<double>::infinity();
  } else if (magnitude < -330) {
    result = 0.0;
  } else {
    std::string s = mantissa + "e" + std::to_string(scale);
    auto r = std::from_chars(s.data(), s.data() + s.size(), result);
    if (r.ec == std::errc::result_out_of_range)
      result = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -result : result;
}

std::optional<float> toFloat32(double v) {
  if (std::isnan(v)) return static_cast<float>(v);
  // Values from here on round to infinity: the largest float plus half its last place.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (std::fabs(v) >= kOverflow) return std::nullopt;
  return static_cast<float>(v);
}

}  // namespace tonalvia
