#pragma once
// The window the emulated PC runs in: SDL2 video, keyboard and audio.
//
// Contract with the console (all calls on the program's thread): the screen becomes visible at
// the next host call after it changed, at most at the display's rate; keys reach the keyboard
// buffer at the next host call after the system delivered them; the tone queue is consumed by
// the audio device's callback (or, without a device, by a thread at real-time pace), which is
// therefore the clock of the queue. Time is the monotonic clock since the program started.
//
// The pieces, one file each: the window and its presentation (window.h), the keys (keys.h), the
// audio device with the silent clock (audio_output.h), the ear (ear.h) and the title (title.h);
// this class runs the event loop between them and the console.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "console/host.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/ear.h"
#include "host/sdl/host_clock.h"
#include "host/sdl/title.h"
#include "host/sdl/window.h"

namespace tonalvia::sdl {

class WindowHost : public Host {
 public:
  WindowHost() = default;
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window and, where one is available, the audio device; `ear` hears the sound.
  bool open(std::string& error, Ear ear = Ear::Both);
  // Before the program starts: without a sound device (unless SDL_AUDIODRIVER chose silence) a
  // notice in the window, outside the program's screen, says that nothing will be heard, and
  // waits for a key (or a device that turns up). False when the window was closed meanwhile.
  bool showSoundNotice();
  // Starts the clock and the sound, and shows the screen.
  void attach(const Attachment& pc) override;

  Time now() override;
  void waitUntil(Time t) override;
  void noKeyWaiting() override;
  void waitForToneSlot() override;
  void soundCalled(const SoundCall& call) override;
  // Appends the test, with the time and the ear, to the results file beside the settings file;
  // when that fails, the title says why for a few seconds, as after F12.
  void testFinished(const TestResult& result) override;

  // The program has ended. After a failure report or a refused settings file the window keeps
  // showing it until a key is pressed or the window is closed. Returns the exit status.
  int finish(const ProgramEnd& end) override;
  // Stops the sound before the console goes, then passes the exception on to main.
  int internalError(const std::exception&) override;

  // For tests: the window's title and the sound.
  std::string title() const { return window_.title(); }
  AudioOutput& audio() { return audio_; }
  SDL_AudioDeviceID audioDevice() const { return audio_.device(); }

 private:
  void pumpEvents();
  void handle(const SDL_Event& e);
  void presentIfChanged();
  // F12: the screen as a PNG in the pictures folder, its name in the title for a while.
  void takeScreenshot();
  void updateTitle();
  // Blocks until an event arrives or `until` (host clock) passes, at most `limit`. False when it
  // slept the whole time without an event.
  bool sleepUntil(Clock::time_point until, std::chrono::milliseconds limit);
  [[noreturn]] void windowClosed();

  const Attachment* pc_ = nullptr;
  Window window_;
  bool windowOpen_ = false;
  AudioOutput audio_;

  Clock::time_point start_{};
  Clock::time_point lastPump_{};

  // The picture F12 took, or why a result was not kept, shown in the title until pictureUntil_.
  std::optional<std::string> picture_;
  Clock::time_point pictureUntil_{};
  // The text input that follows a key press comes from the same key: a repeat when it was one.
  bool lastKeyRepeated_ = false;
  // The notice was dismissed with a key that may still be held: its repeats are not the
  // program's.
  bool keyHeldFromNotice_ = false;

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
