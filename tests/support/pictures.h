#pragma once
// Screens as pictures: the replay tool's PNG shots, a console's screen, and comparison with a
// reviewed reference picture.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/screen.h"

namespace tonalvia::test {

// An indexed picture as the replay tool writes it: colour indices and the colours they show.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // colour indices
  std::vector<std::array<std::uint8_t, 3>> palette;
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Shot readShot(const std::filesystem::path& png);
// A console's screen as the replay tool would write it.
Shot shotOf(const Screen& screen);

// Same size and the same colour index in every pixel (the palette is not compared).
bool samePicture(const Shot& a, const Shot& b);
// How many pixels differ and the rectangle that holds them, for a failure message.
std::string differences(const Shot& actual, const Shot& expected);

// Whether the picture equals the reviewed one at `expected` (a PNG under tests/fixtures), palette
// included. On a mismatch the actual picture is written beside it as NAME.actual.png, so the two
// can be looked at side by side.
::testing::AssertionResult matchesPicture(const std::filesystem::path& actualPng,
                                          const std::filesystem::path& expected);
::testing::AssertionResult matchesPicture(const Screen& actual,
                                          const std::filesystem::path& expected);

}  // namespace tonalvia::test
