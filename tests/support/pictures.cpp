/*
 * Loads indexed PNGs and console screens into the same Shot form and compares them with a
 * reference file. Both matchesPicture overloads go through compare, handing it the actual picture
 * as a Shot together with a function that can store that picture at a given path. This function is
 * called only on a failure, so a passing comparison writes nothing.
 */
#include "support/pictures.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "media/png_file.h"

namespace tonalvia::test {
namespace fs = std::filesystem;

Shot readShot(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot read " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  Shot shot;
  std::vector<png_bytep> rows;
  // Without an error handler of its own, libpng reports errors by jumping back to this setjmp,
  // which then frees everything and throws. The test of `info` comes first because png_jmpbuf
  // needs a valid `png`.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error("not a readable PNG: " + path.string());
  }
  png_init_io(png, file);
  png_read_info(png, info);
  int colourType = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  shot.width = static_cast<int>(png_get_image_width(png, info));
  shot.height = static_cast<int>(png_get_image_height(png, info));
  // With 8 bits per index a pixel is exactly one byte, which is the layout of Shot::pixels. Other
  // formats skip the decoding and are refused after the clean-up.
  bool indexed = colourType == PNG_COLOR_TYPE_PALETTE && depth == 8;
  png_colorp palette = nullptr;
  int entries = 0;
  if (indexed && png_get_PLTE(png, info, &palette, &entries) == PNG_INFO_PLTE) {
    // The palette array belongs to libpng and goes with the read struct, so its colours are copied
    // out.
    for (int i = 0; i < entries; ++i)
      shot.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
    // libpng decodes straight into shot.pixels through these row pointers, so the vector must have
    // its final size before they are taken. At width 640, row 2 starts at index 1280.
    for (int y = 0; y < shot.height; ++y)
      rows.push_back(&shot.pixels[static_cast<std::size_t>(y) * shot.width]);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (!indexed) throw std::runtime_error(path.string() + " is not an 8-bit indexed PNG");
  return shot;
}

Shot shotOf(const Screen& screen) {
  Shot shot{kScreenWidth, kScreenHeight, {screen.pixels.begin(), screen.pixels.end()}, {}};
  for (const std::uint8_t c : screen.palette) {
    const Rgb rgb = rgbOfDisplayColour(c);
    shot.palette.push_back({rgb.r, rgb.g, rgb.b});
  }
  return shot;
}

bool samePicture(const Shot& a, const Shot& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

std::string differences(const Shot& actual, const Shot& expected) {
  if (actual.width != expected.width || actual.height != expected.height) return "sizes differ";
  // The box starts inside out, so the first differing pixel sets all four sides. Differences at
  // (3, 5) and (10, 2) give (3, 2)-(10, 5).
  int count = 0, x0 = actual.width, y0 = actual.height, x1 = -1, y1 = -1;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      if (actual.at(x, y) == expected.at(x, y)) continue;
      ++count;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  std::ostringstream s;
  s << count << " pixels differ, within (" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << ")";
  return s.str();
}

namespace {

fs::path besideExpected(const fs::path& expected) {
  // menu-farbe.png becomes menu-farbe.actual.png in the same folder.
  return fs::path(expected).replace_extension(".actual.png");
}

// Where the actual picture went, for the failure message; a source tree that cannot be written
// to only loses the copy, not the verdict.
template <typename WriteActual>
std::string keepActual(const fs::path& expected, WriteActual writeActual) {
  const fs::path to = besideExpected(expected);
  try {
    // A writer may fail by returning false or by throwing a filesystem error; both end in the
    // message below.
    if (writeActual(to)) return "the actual picture is " + to.string();
  } catch (const fs::filesystem_error&) {
  }
  return "the actual picture could not be written to " + to.string();
}

// The comparison; `writeActual` puts the actual picture at the path it is given.
template <typename WriteActual>
::testing::AssertionResult compare(const Shot& actual, const fs::path& expected,
                                   WriteActual writeActual) {
  if (!fs::exists(expected)) {
    return ::testing::AssertionFailure() << "there is no reviewed picture " << expected << "; "
                                         << keepActual(expected, writeActual);
  }
  const Shot reference = readShot(expected);
  // Indices and palette are checked apart, so the message can tell a wrong colour table from
  // wrongly drawn pixels.
  if (samePicture(actual, reference) && actual.palette == reference.palette) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the picture differs from " << expected.filename() << ": "
         << (samePicture(actual, reference) ? "the palette differs"
                                            : differences(actual, reference))
         << "; " << keepActual(expected, writeActual);
}

}  // namespace

::testing::AssertionResult matchesPicture(const fs::path& actualPng, const fs::path& expected) {
  // Copies the tool's own file instead of encoding it again. Without overwrite_existing, the copy
  // left by an earlier failure would make copy_file throw.
  return compare(readShot(actualPng), expected, [&](const fs::path& to) {
    return fs::copy_file(actualPng, to, fs::copy_options::overwrite_existing);
  });
}

::testing::AssertionResult matchesPicture(const Screen& actual, const fs::path& expected) {
  return compare(shotOf(actual), expected, [&](const fs::path& to) {
    std::string error;
    return media::writePng(to, actual, error);
  });
}

}  // namespace tonalvia::test
