#include "host/sdl/window.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "host/sdl/icon.h"

namespace tonalvia::sdl {
namespace {

constexpr int kMinScale = 1;

bool isDriver(const char* driver, const char* name) {
  return driver != nullptr && SDL_strcasecmp(driver, name) == 0;
}

// SDL hands the window's title to X in the C library's character set, and a program that never
// set its locale has plain ASCII there: the title's dash would not arrive. The user's locale, or
// a UTF-8 one where theirs is not. Numbers keep the C form, as the settings file needs them.
void useUtf8Characters() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_ALL, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
}

// What the user can set to find a display, for the message when there is none.
std::string displayVariables() {
  std::string text;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (!text.empty()) text += ", ";
    text += value != nullptr && *value != 0 ? std::string(name) + "=" + value
                                            : std::string(name) + " not set";
  }
  return text;
}

// The bounding box of all displays: a window may span them, never more.
SDL_Rect allDisplays() {
  SDL_Rect all{0, 0, 0, 0};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (all.w == 0) {
      all = b;
    } else {
      SDL_UnionRect(&all, &b, &all);
    }
  }
  return all;
}

}  // namespace

bool Window::open(std::string& error) {
  useUtf8Characters();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((isDriver(driver, "offscreen") || isDriver(driver, "dummy") || isDriver(driver, "evdev")) &&
      !(asked != nullptr && *asked != 0)) {
    error = "cannot open a window: no display (" + displayVariables() + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The largest whole factor that fits the display keeps every pixel square and crisp.
  int scale = 2;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::max(kMinScale, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
  // Hidden until it can be drawn in: a renderer that needs another kind of window (OpenGL)
  // makes SDL destroy this one and create another, and a desktop would see a window come and go.
  window_ = SDL_CreateWindow("Tonalvia", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
  setWindowIcon(window_);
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
  SDL_ShowWindow(window_);
  // As large as all displays together, and no larger than the renderer's largest texture (its
  // drawing surface is one).
  const SDL_Rect displays = allDisplays();
  maxWidth_ = std::max(displays.w, kScreenWidth);
  maxHeight_ = std::max(displays.h, kScreenHeight);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    if (info.max_texture_width > 0) maxWidth_ = std::min(maxWidth_, info.max_texture_width);
    if (info.max_texture_height > 0) maxHeight_ = std::min(maxHeight_, info.max_texture_height);
  }
  SDL_SetWindowMaximumSize(window_, maxWidth_, maxHeight_);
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

void Window::setTitle(const std::string& title) {
  if (window_ && title != SDL_GetWindowTitle(window_)) SDL_SetWindowTitle(window_, title.c_str());
}

std::string Window::title() const {
  return window_ ? SDL_GetWindowTitle(window_) : "";
}

bool Window::oversized() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w > maxWidth_ || h > maxHeight_;
}

void Window::sizeChanged() {
  needsRender_ = true;
  if (!oversized()) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_SetWindowSize(window_, std::min(w, maxWidth_), std::min(h, maxHeight_));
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
  if (needsRender_ && !oversized()) {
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
