#include "host/sdl/window.h"

#include <algorithm>

namespace tonalvia::sdl {
namespace {

constexpr int kMinScale = 1;

}  // namespace

bool Window::open(std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  // The largest whole factor that fits the display keeps every pixel square and crisp.
  int scale = 2;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::max(kMinScale, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
  window_ = SDL_CreateWindow("Tonalvia", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
  // No vsync: presenting must never hold up the program's thread, which also feeds the sound.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  if (!texture_) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 &&
      mode.refresh_rate > 0)
    frameInterval_ = std::chrono::nanoseconds(1'000'000'000 / mode.refresh_rate);
  SDL_StartTextInput();
  return true;
}

void Window::close() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

Clock::time_point Window::wakeFor(const Screen& screen, Clock::time_point until) const {
  if (screen.version != presentedVersion_) until = std::min(until, lastPresent_ + frameInterval_);
  return until;
}

void Window::toggleFullscreen() {
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsRender_ = true;
}

void Window::presentIfChanged(const Screen& screen) {
  auto t = Clock::now();
  if (screen.version != presentedVersion_ && t - lastPresent_ >= frameInterval_) {
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
      Rgb c = rgbOfDisplayColour(screen.palette[i]);
      colours[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < kScreenHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch);
        const std::uint8_t* src = &screen.pixels[static_cast<std::size_t>(y) * kScreenWidth];
        for (int x = 0; x < kScreenWidth; ++x) row[x] = colours[src[x] & 15];
      }
      SDL_UnlockTexture(texture_);
    }
    presentedVersion_ = screen.version;
    lastPresent_ = t;
    needsRender_ = true;
  }
  if (needsRender_) {
    render();
    needsRender_ = false;
  }
}

void Window::render() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // Whole factors where the window allows one (crisp), otherwise the largest fit; letterboxed.
  double fit =
      std::min(static_cast<double>(w) / kScreenWidth, static_cast<double>(h) / kScreenHeight);
  double scale = fit >= 1 ? static_cast<int>(fit) : fit;
  SDL_Rect dst;
  dst.w = static_cast<int>(kScreenWidth * scale);
  dst.h = static_cast<int>(kScreenHeight * scale);
  dst.x = (w - dst.w) / 2;
  dst.y = (h - dst.h) / 2;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

}  // namespace tonalvia::sdl
