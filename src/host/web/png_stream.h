#pragma once
// The screen as the replay tool's PNG (640 x 480, indexed, 8 bits, the 16-entry palette of the
// display colours), made in two halves so that the browser's own CompressionStream("deflate")
// can do the compressing in between: the page has no zlib of its own.
#include <string>
#include <string_view>

#include "console/screen.h"

namespace tonalvia::web {

// The image data to compress: each row a filter byte (0, none, as libpng writes an indexed image)
// and the row's colour indices.
std::string pngScanlines(const Screen& screen);

// The PNG file around the zlib stream of those scanlines, in libpng's layout: signature, IHDR,
// PLTE, the stream in IDAT chunks of 8192 bytes, IEND.
std::string pngFile(const Screen& screen, std::string_view zlibStream);

}  // namespace tonalvia::web
