/*
 * Turns the emulated screen into the two parts of a PNG: first the uncompressed rows, then the
 * finished file around their compressed form. The caller compresses the first result into a zlib
 * stream before passing it to the second function. Both calls need the same screen, since the rows
 * hold only colour indices and the palette is read in the second call.
 */
#include "host/web/png_stream.h"

#include <array>
#include <cstdint>

namespace tonalvia::web {
namespace {

// libpng's default zlib buffer: it writes the compressed stream in IDAT chunks of this size.
constexpr std::size_t kIdatSize = 8192;

std::array<std::uint32_t, 256> crcTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Bits leave at the low end, so the polynomial is bit-reversed: 128 shifts down to 1 in seven
    // steps, and the eighth leaves 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

// The CRC-32 of the PNG format (ISO 3309), over a chunk's type and data.
std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = crcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes) c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG stores integers: 640 becomes 00 00 02 80.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void chunk(std::string& out, std::string_view type, std::string_view data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body.append(data);
  out.append(body);
  put32(out, crc32(body));
}

}  // namespace

std::string pngScanlines(const Screen& screen) {
  std::string rows;
  rows.reserve(static_cast<std::size_t>(kScreenHeight) * (kScreenWidth + 1));
  for (int y = 0; y < kScreenHeight; ++y) {
    rows.push_back('\0');
    const auto* row = &screen.pixels[static_cast<std::size_t>(y) * kScreenWidth];
    rows.append(reinterpret_cast<const char*>(row), kScreenWidth);
  }
  return rows;
}

std::string pngFile(const Screen& screen, std::string_view zlibStream) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put32(header, kScreenWidth);
  put32(header, kScreenHeight);
  // 8 bits, indexed colour, deflate, filter method 0, no interlace.
  header += std::string("\x08\x03\x00\x00\x00", 5);
  chunk(out, "IHDR", header);
  std::string palette;
  for (int i = 0; i < 16; ++i) {
    const Rgb c = rgbOfDisplayColour(screen.palette[i]);
    palette += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
  }
  chunk(out, "PLTE", palette);
  // A stream of 20000 bytes gives chunks of 8192, 8192 and 3616; an empty one gives no IDAT.
  for (std::size_t at = 0; at < zlibStream.size(); at += kIdatSize)
    chunk(out, "IDAT", zlibStream.substr(at, kIdatSize));
  chunk(out, "IEND", {});
  return out;
}

}  // namespace tonalvia::web
