// The page's screenshot: the PNG around a zlib stream is the replay tool's file, byte for byte,
// when the stream is the one libpng makes.
#include "host/web/png_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "media/png_file.h"
#include "support/test_support.h"

namespace tonalvia::web {
namespace {

std::string zlibOf(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(
      compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION),
      Z_OK);
  out.resize(size);
  return out;
}

std::string fileContents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PngStream, MatchesTheReplayToolsFile) {
  // Every colour index, a palette that differs from the default, and rows that compress to more
  // than one IDAT chunk.
  Screen screen;
  std::uint32_t noise = 1;
  for (std::uint8_t& p : screen.pixels) {
    noise = noise * 1664525u + 1013904223u;
    p = static_cast<std::uint8_t>(noise >> 28);
  }
  for (int i = 0; i < 16; ++i) screen.palette[i] = static_cast<std::uint8_t>((i * 5) & 63);

  const std::filesystem::path dir = test::makeTempDir("png-stream");
  std::string error;
  ASSERT_TRUE(media::writePng(dir / "replay.png", screen, error)) << error;
  const std::string expected = fileContents(dir / "replay.png");
  const std::string made = pngFile(screen, zlibOf(pngScanlines(screen)));
  EXPECT_GT(made.size(), 3u * 8192);
  EXPECT_EQ(made, expected);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tonalvia::web
