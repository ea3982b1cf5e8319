#pragma once
// The window the emulated PC runs in: SDL2 video, keyboard and audio.
//
// Contract with the console (all calls on the program's thread): the screen becomes visible at
// the next host call after it changed, at most at the display's rate; keys reach the keyboard
// buffer at the next host call after the system delivered them; the tone queue is consumed by
// the audio device's callback (or, without a device, by a thread at real-time pace), which is
// therefore the clock of the queue. Time is the monotonic clock since the program started.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/synthesizer.h"

namespace tonalvia::sdl {

// The PC key an SDL key press stands for, when it is one of the keys that give no text (ENTER,
// ESC, the arrows, F1-F10, ...). Printable characters come from text input instead.
std::optional<Key> keyFromSdl(SDL_Keycode sym, Uint16 mod);

class WindowHost : public Host {
 public:
  WindowHost() = default;
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window and, where one is available, the audio device.
  bool open(std::string& error);
  // Must be called once the console exists; starts the clock and the sound.
  void attach(Console& pc);

  Time now() override;
  void waitUntil(Time t) override;
  void noKeyWaiting() override;
  void waitForToneSlot() override;
  void soundCalled(const SoundCall&) override { ++soundCalls_; }

  // The program has ended. After a failure report or a refused settings file the window keeps
  // showing it until a key is pressed or the window is closed. Returns the exit status.
  int finish(const ProgramEnd& end);

 private:
  using Clock = std::chrono::steady_clock;

  void pumpEvents();
  void handle(const SDL_Event& e);
  void presentIfChanged();
  void render();
  void toggleFullscreen();
  // F12: the screen as a PNG in the current folder.
  void takeScreenshot();
  void closeAudio();
  // Blocks until an event arrives or `until` (host clock) passes, at most `limit`. False when it
  // slept the whole time without an event.
  bool sleepUntil(Clock::time_point until, std::chrono::milliseconds limit);
  [[noreturn]] void windowClosed();
  static void audioCallback(void* self, Uint8* stream, int len);

  Console* pc_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  int sampleRate_ = 48000;
  std::unique_ptr<Synthesizer> synth_;

  // Without an audio device a thread consumes the tone queue in real time.
  std::thread silentConsumer_;
  std::atomic<bool> stopSilentConsumer_{false};

  Clock::time_point start_{};
  Clock::duration frameInterval_ = std::chrono::microseconds(16667);
  Clock::time_point lastPresent_{};
  Clock::time_point lastPump_{};
  std::uint64_t presentedVersion_ = ~std::uint64_t{0};
  bool needsRender_ = true;

  // What the program did since its previous poll of the keyboard: a poll with nothing between
  // it and the previous one means the program is only waiting for a key.
  std::uint64_t soundCalls_ = 0;
  std::uint64_t pollSoundCalls_ = ~std::uint64_t{0};
  std::uint64_t pollVersion_ = ~std::uint64_t{0};

  // Set while finish() waits for a key after the program ended.
  bool keyAfterEnd_ = false;
  bool ended_ = false;
};

}  // namespace tonalvia::sdl
