// The DRAW command language: a small turtle language whose strings hold every outline, glyph
// and gauge of the program.
#include <cmath>
#include <numbers>

#include "console/console.h"
#include "console/detail/state.h"

namespace tonalvia {

namespace {

using namespace screen_ops;

// The largest number a command may carry: the interpreter reads numbers into 16-bit registers.
constexpr long kMaxNumber = 32767;

// sin of a whole number of degrees, exact where the value is a simple fraction, so that
// rotated moves at 30, 90, 150 ... degrees round their exact halves to even as the arithmetic
// says rather than as the last bit of a library sine happens to fall.
double sinDegrees(int degrees) {
  int d = ((degrees % 360) + 360) % 360;
  double sign = 1;
  if (d >= 180) {
    d -= 180;
    sign = -1;
  }
  if (d > 90) d = 180 - d;
  double v;
  switch (d) {
    case 0:
      v = 0;
      break;
    case 30:
      v = 0.5;
      break;
    case 90:
      v = 1;
      break;
    default:
      v = std::sin(d * std::numbers::pi / 180);
      break;
  }
  return sign * v;
}

double cosDegrees(int degrees) {
  return sinDegrees(degrees + 90);
}

// The pen's eight directions: up, down, left, right and the four diagonals (y downwards).
struct Direction {
  char command;
  int dx, dy;
};
constexpr Direction kDirections[] = {{'U', 0, -1}, {'D', 0, 1}, {'L', -1, 0}, {'R', 1, 0},
                                     {'E', 1, -1}, {'F', 1, 1}, {'G', -1, 1}, {'H', -1, -1}};

// The direction a move command names; none for any other command.
const Direction* directionOf(char command) {
  for (const Direction& d : kDirections)
    if (d.command == command) return &d;
  return nullptr;
}

class Interpreter {
 public:
  Interpreter(ScreenState& s, std::string_view text) : s_(s), text_(text) {}

  // Runs the string; false at the first thing it cannot execute (that command does nothing).
  bool run() {
    for (;;) {
      skipSeparators();
      if (pos_ >= text_.size()) return true;
      char c = upper(text_[pos_++]);
      switch (c) {
        case 'B':
          blank_ = true;
          continue;  // a prefix: the flag stays for the command that follows
        case 'M':
          if (!moveTo()) return false;
          break;
        case 'C': {
          long n;
          if (!number(n)) return false;
          s_.drawColour = static_cast<int>(n % 16);
          break;
        }
        case 'S': {
          long n;
          if (!number(n) || n < 1 || n > 255) return false;
          s_.drawScale = static_cast<int>(n);
          break;
        }
        case 'P': {
          long f, b;
          if (!number(f) || !comma() || !number(b)) return false;
          fill(s_, s_.penX, s_.penY, static_cast<int>(f % 16), static_cast<int>(b % 16));
          break;
        }
        case 'T': {
          skipBlanks();
          if (pos_ >= text_.size() || upper(text_[pos_]) != 'A') return false;
          ++pos_;
          long n;
          if (!signedNumber(n) || !setTurnAngle(s_, n)) return false;
          break;
        }
        default: {
          const Direction* d = directionOf(c);
          if (!d || !move(d->dx, d->dy)) return false;
          break;
        }
      }
      blank_ = false;
    }
  }

  // The range rule of TA, shared with a turn angle the caller computes.
  static bool setTurnAngle(ScreenState& s, long degrees) {
    if (degrees < -360 || degrees > 360) return false;
    s.turnAngle = (degrees == 360 || degrees == -360) ? 0 : static_cast<int>(degrees);
    return true;
  }

 private:
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }
  void skipSeparators() {
    while (pos_ < text_.size() &&
           (isBlank(text_[pos_]) || text_[pos_] == ',' || text_[pos_] == ';'))
      ++pos_;
  }

  // An unsigned number; false when none stands here or it does not fit 16 bits.
  bool number(long& n) {
    skipBlanks();
    if (pos_ >= text_.size() || !isDigit(text_[pos_])) return false;
    n = 0;
    while (pos_ < text_.size() && isDigit(text_[pos_])) {
      if (n <= kMaxNumber) n = n * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    return n <= kMaxNumber;
  }
  // The argument of a movement: absent means 1.
  bool optionalNumber(long& n) {
    skipBlanks();
    if (pos_ >= text_.size() || !isDigit(text_[pos_])) {
      n = 1;
      return true;
    }
    return number(n);
  }
  bool signedNumber(long& n, bool* hadSign = nullptr) {
    skipBlanks();
    bool negative = false, sign = false;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      negative = text_[pos_] == '-';
      sign = true;
      ++pos_;
    }
    if (hadSign) *hadSign = sign;
    if (!number(n)) return false;
    if (negative) n = -n;
    return true;
  }
  bool comma() {
    skipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != ',') return false;
    ++pos_;
    return true;
  }

  bool move(int ux, int uy) {
    long n;
    if (!optionalNumber(n)) return false;
    relative(static_cast<long long>(ux) * n, static_cast<long long>(uy) * n);
    return true;
  }

  bool moveTo() {
    long x, y;
    bool relativeMove = false;
    if (!signedNumber(x, &relativeMove) || !comma() || !signedNumber(y)) return false;
    if (relativeMove) {
      relative(x, y);
    } else {
      goTo(x, y);
    }
    return true;
  }

  void relative(long long dx, long long dy) {
    if (s_.turnAngle != 0) {
      const double c = cosDegrees(s_.turnAngle), sn = sinDegrees(s_.turnAngle);
      const double rx = static_cast<double>(dx) * c + static_cast<double>(dy) * sn;
      const double ry = static_cast<double>(dy) * c - static_cast<double>(dx) * sn;
      dx = roundHalfEven(rx);
      dy = roundHalfEven(ry);
    }
    // Scaled per component, truncating toward zero: scale 4 is one pixel per unit.
    const long long sx = dx * s_.drawScale / 4;
    const long long sy = dy * s_.drawScale / 4;
    goTo(s_.penX + sx, s_.penY + sy);
  }

  void goTo(long long x, long long y) {
    const long long x0 = s_.penX, y0 = s_.penY;
    setPen(s_, x, y);
    if (!blank_) line(s_, x0, y0, s_.penX, s_.penY, s_.drawColour);
  }

  ScreenState& s_;
  std::string_view text_;
  std::size_t pos_ = 0;
  bool blank_ = false;
};

}  // namespace

bool Console::draw(std::string_view commands) {
  Interpreter interpreter(screenStep(), commands);
  if (!interpreter.run()) return fail(failure::kIllegalFunctionCall);
  return true;
}

bool Console::drawTurnAngle(Number degrees) {
  ScreenState& s = screenStep();
  const int n = roundHalfEven(degrees);
  if (!Interpreter::setTurnAngle(s, n)) return fail(failure::kIllegalFunctionCall);
  return true;
}

}  // namespace tonalvia
