#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace tonalvia {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 30;

// A display colour is the six-bit rgbRGB value of the 64-colour palette: bits 0-2 blue, green,
// red at two thirds, bits 3-5 blue, green, red at one third.
struct Rgb {
  std::uint8_t r, g, b;
};
// Each channel is 0x55 * (2 * primary bit + secondary bit).
Rgb rgbOfDisplayColour(int displayColour);

// What the display shows: colour indices, the palette and the border. `version` changes whenever
// anything visible changes, so a host presents only when there is something new.
struct Screen {
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels{};
  std::array<std::uint8_t, 16> palette{};  // display colour (0-63) of each index
  std::uint8_t border = 0;                 // display colour of the border
  std::uint64_t version = 0;

  std::uint8_t at(int x, int y) const { return pixels[y * kScreenWidth + x]; }
};

// A coordinate window: the world coordinates that the screen's left and right, bottom and top
// edges stand for (y grows upwards).
struct WorldWindow {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// The pixel a world coordinate lands on, rounded to nearest (halves to even), as every drawing
// operation places it while the window is set. Pure, so that what the program knows of a
// diagram can be read from the pixels the diagram shows.
long long windowPixelX(const WorldWindow& w, double x);
long long windowPixelY(const WorldWindow& w, double y);

// A copied screen rectangle, as getImage fills it and putImage puts it.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // colour indices, row by row
};

}  // namespace tonalvia
