#pragma once
// Reading the frequency generator's screen: the two counters, the knob on the slider scale and the
// needle of the gauge; and writing replay scripts whose keys fall at chosen clock ticks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "support/test_support.h"

namespace tonalvia::test {

// ---- Scripts ----------------------------------------------------------------------------------

// Virtual seconds of a point given in clock ticks since program start.
double secondsAtTick(double ticks);

// A replay script whose commands are placed at clock ticks (fractions allowed). Placing keys in
// the middle of a tick interval keeps them clear of the boundaries at which the timer fires.
class TickScript {
 public:
  // Lines that take effect from program start (audio, tones).
  explicit TickScript(std::string_view header = "tones tones.log\n");
  // Runs the program on to this tick (never backwards).
  TickScript& at(double tick);
  TickScript& keys(std::string_view names);
  TickScript& shot(std::string_view file);
  // The generator from the first main menu: "3" pressed at this tick.
  TickScript& enterGenerator(double tick = 80.2) { return at(tick).keys("3"); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  double tick_ = 0;
};

// ---- Tone log ---------------------------------------------------------------------------------

struct ToneLine {
  double time = 0;   // seconds
  std::string kind;  // sound, off, beep, fail
  int hz = 0;
  double ticks = 0;
  int divisor = 0;
  long units = 0;
};
std::vector<ToneLine> readToneLog(const std::filesystem::path& file);
// The lines whose time lies in [fromTick, toTick).
std::vector<ToneLine> tonesBetween(const std::vector<ToneLine>& log, double fromTick,
                                   double toTick);

// ---- Pictures ---------------------------------------------------------------------------------

// A whole screen of colour indices, from a replay shot or straight from a console's screen.
struct Picture {
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * 640 + x]; }
};
Picture pictureOf(const Shot& shot);
Picture pictureOf(const Screen& screen);

// The counters as they read, one character per position: the digit whose glyph, drawn into a
// cleared cell, gives exactly the cell's pixels; '?' where none does.
std::string readFrequencyCounter(const Picture& p);
std::string readStepCounter(const Picture& p);

// The knob's left column: the slider scale compared with the bare scale of 85 tick marks must
// differ in exactly one 6-pixel-wide column block, rows 366 ... 404, each pixel by exclusive-or
// with colour 6. -1 when the scale is bare, -2 when the difference is not such a knob.
int knobLeft(const Picture& p);

// The needle from the pivot (357, 330) to the tip: the black pixels of the gauge face form one
// straight line of max(|dx|, |dy|) + 1 pixels that starts at the pivot and ends at the tip.
::testing::AssertionResult needleTo(const Picture& p, int tipX, int tipY);

// Pixels that differ between two pictures, within the rectangle and outside it.
struct Difference {
  int inside = 0;
  int outside = 0;
};
Difference differenceAround(const Picture& a, const Picture& b, int x1, int y1, int x2, int y2);

bool samePicture(const Picture& a, const Picture& b);

}  // namespace tonalvia::test
