// The text layer over the graphics screen: 80 x 30 cells of the 8 x 16 VGA character set.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/detail/state.h"

namespace tonalvia {

namespace {

constexpr std::uint8_t kFont[256 * 16] = {
#include "console/font8x16.inc"
};

constexpr int kCellWidth = kScreenWidth / kTextColumns;  // 8
constexpr int kCellHeight = kScreenHeight / kTextRows;   // 16
constexpr int kZoneWidth = 14;
// The transcript only has to cover the screen printed since the last clear; this keeps a
// program that prints for hours without clearing from growing it without end.
constexpr std::size_t kTranscriptLimit = 1 << 16;

void record(ScreenState& s, char c) {
  if (s.transcript.size() >= kTranscriptLimit) s.transcript.erase(0, kTranscriptLimit / 2);
  s.transcript.push_back(c);
}

void scrollUp(ScreenState& s) {
  auto* px = s.screen.pixels.data();
  const std::size_t rowBytes = static_cast<std::size_t>(kScreenWidth) * kCellHeight;
  std::memmove(px, px + rowBytes, s.screen.pixels.size() - rowBytes);
  std::memset(px + s.screen.pixels.size() - rowBytes, 0, rowBytes);
  ++s.screen.version;
}

void nextRow(ScreenState& s) {
  s.cursorCol = 1;
  if (s.cursorRow < kTextRows) {
    ++s.cursorRow;
  } else {
    scrollUp(s);
  }
}

void paintCell(ScreenState& s, int row, int col, unsigned char ch) {
  const std::uint8_t* glyph = kFont + ch * kCellHeight;
  const auto fg = static_cast<std::uint8_t>(s.foreground);
  auto* out = s.screen.pixels.data() +
              static_cast<std::size_t>((row - 1) * kCellHeight) * kScreenWidth +
              static_cast<std::size_t>((col - 1) * kCellWidth);
  for (int y = 0; y < kCellHeight; ++y, out += kScreenWidth) {
    const std::uint8_t bits = glyph[y];
    for (int x = 0; x < kCellWidth; ++x) out[x] = (bits >> (7 - x)) & 1 ? fg : 0;
  }
}

}  // namespace

namespace screen_ops {

void printBytes(ScreenState& s, std::string_view cp437) {
  if (cp437.empty()) return;
  for (char ch : cp437) {
    paintCell(s, s.cursorRow, s.cursorCol, static_cast<unsigned char>(ch));
    record(s, ch);
    if (s.cursorCol < kTextColumns) {
      ++s.cursorCol;
    } else {
      record(s, '\n');
      nextRow(s);
    }
  }
  ++s.screen.version;
}

void lineEnd(ScreenState& s) {
  record(s, '\n');
  nextRow(s);
}

}  // namespace screen_ops

using namespace screen_ops;

bool Console::locate(Number row, Number col) {
  ScreenState& s = screenStep();
  const int r = roundHalfEven(row), c = roundHalfEven(col);
  if (r < 1 || r > kTextRows || c < 1 || c > kTextColumns)
    return fail(failure::kIllegalFunctionCall);
  s.cursorRow = r;
  s.cursorCol = c;
  return true;
}

void Console::printText(std::string_view cp437) {
  printBytes(screenStep(), cp437);
}

void Console::printLine(std::string_view cp437) {
  printBytes(screenStep(), cp437);
  lineEnd(s_->screen);
}

void Console::printZoneTab() {
  ScreenState& s = screenStep();
  // Print zones are 14 columns wide; a zone that would leave no room for a full zone after it
  // is not started, the line ends instead.
  const int col0 = s.cursorCol - 1;
  const int n = kZoneWidth - col0 % kZoneWidth;
  if (col0 + n + kZoneWidth >= kTextColumns) {
    lineEnd(s);
  } else {
    printBytes(s, std::string(static_cast<std::size_t>(n), ' '));
  }
}

void Console::printNumber(Number v) {
  printBytes(screenStep(), standardNumber(v, 7) + " ");
}

void Console::printUsing(std::string_view format, Number v) {
  ScreenState& s = screenStep();
  const std::size_t first = format.find('#');
  if (first == std::string_view::npos) {
    printBytes(s, format);
    return;
  }
  std::size_t last = first;
  while (last < format.size() && format[last] == '#') ++last;
  const std::size_t width = last - first;
  // Rounded to nearest, halves to even, over the float's whole range (not only int's).
  const double value = static_cast<double>(v);
  double rounded = std::floor(value);
  const double frac = value - rounded;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(rounded, 2.0) != 0)) rounded += 1;
  std::string digits;
  if (std::isfinite(rounded)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", rounded == 0 ? 0.0 : rounded);
    digits = buf;
  } else {
    digits = std::isnan(rounded) ? "NaN" : rounded < 0 ? "-INF" : "INF";
  }
  std::string field;
  if (digits.size() > width) {
    field = "%" + digits;
  } else {
    field = std::string(width - digits.size(), ' ') + digits;
  }
  std::string out(format.substr(0, first));
  out += field;
  out += format.substr(last);
  printBytes(s, out);
}

}  // namespace tonalvia
