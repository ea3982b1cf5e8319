/*
 * Decodes the PNG held in the program's memory to RGBA pixels and hands them to SDL as the
 * window's icon; a failed step returns early and leaves the window's icon unset.
 */
#include "host/sdl/icon.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace tonalvia::sdl {
namespace {

constexpr unsigned char kIconPng[] = {
#include TONALVIA_ICON_FILE
};

}  // namespace

void setWindowIcon(SDL_Window* window) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, kIconPng, sizeof kIconPng)) return;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return;
  }
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  // The surface borrows the pixels instead of copying them, so the vector must outlive it.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace tonalvia::sdl
