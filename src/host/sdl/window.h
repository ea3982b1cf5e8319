#pragma once
// The window and what it shows: the emulated screen scaled into it, presented at most at the
// display's rate and only when something changed.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "console/screen.h"
#include "host/sdl/host_clock.h"

namespace tonalvia::sdl {

class Window {
 public:
  Window() = default;
  ~Window() { close(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window at the largest whole scale that fits the display; false with `error` set.
  bool open(std::string& error);
  void close();

  // Shows `screen` when it changed and its frame is due, and repaints the window when the
  // system asked for it.
  void presentIfChanged(const Screen& screen);
  // `until`, or earlier when a change of `screen` waits for its frame.
  Clock::time_point wakeFor(const Screen& screen, Clock::time_point until) const;
  // The next presentIfChanged shows a change at once, however recent the last frame.
  void frameDueNow() { lastPresent_ = {}; }

  // The system exposed or resized the window, or lost what the renderer held.
  void repaintNeeded() { needsRender_ = true; }
  void texturesLost() { presentedVersion_ = ~std::uint64_t{0}; }
  void toggleFullscreen();

 private:
  void render();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Clock::duration frameInterval_ = std::chrono::microseconds(16667);
  Clock::time_point lastPresent_{};
  std::uint64_t presentedVersion_ = ~std::uint64_t{0};
  bool needsRender_ = true;
};

}  // namespace tonalvia::sdl
