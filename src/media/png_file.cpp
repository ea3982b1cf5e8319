#include "media/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "media/cut_output.h"

namespace tonalvia::media {
namespace {

// What went wrong while libpng wrote: the system's reason for a failed write, or libpng's own
// message. libpng's default handlers would print it themselves, without the program's name.
struct Writing {
  std::FILE* file = nullptr;
  std::string reason;
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* w = static_cast<Writing*>(png_get_error_ptr(png));
  if (w->reason.empty()) w->reason = message;
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {
  // Nothing the picture loses: a warning is no reason to fail or to speak.
}

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<Writing*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, w->file) != length) {
    w->reason = std::strerror(errno);
    png_error(png, "write error");
  }
}

void flushBytes(png_structp) {
  // Flushed once, at the end, where a failure is seen.
}

// The whole picture into `file`, or false with `w.reason` set.
bool writePicture(Writing& w, const Screen& screen) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, onPngError, onPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    w.reason = "out of memory";
    return false;
  }
  // libpng reports errors by longjmp; nothing with a destructor lives between here and the end.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &w, writeBytes, flushBytes);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    Rgb c = rgbOfDisplayColour(screen.palette[i]);
    palette[i] = png_color{c.r, c.g, c.b};
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y)
    png_write_row(png, &screen.pixels[static_cast<std::size_t>(y) * kScreenWidth]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const std::filesystem::path& path, const Screen& screen, std::string& error) {
  Writing w;
  w.file = std::fopen(path.c_str(), "wb");
  if (!w.file) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = writePicture(w, screen);
  if (ok && std::fflush(w.file) != 0) {
    w.reason = std::strerror(errno);
    ok = false;
  }
  const bool plain = isPlainFile(w.file);
  if (std::fclose(w.file) != 0 && ok) {
    w.reason = std::strerror(errno);
    ok = false;
  }
  if (ok) return true;
  if (plain) removeCutOutput(path);
  error = "cannot write " + path.string() + ": " + w.reason;
  return false;
}

}  // namespace tonalvia::media
