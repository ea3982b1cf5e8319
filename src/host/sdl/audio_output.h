#pragma once
// The window's sound: the audio device, whose callback consumes the tone queue and so is the
// queue's clock, or, where no device can be opened, a thread that consumes it at real-time pace
// so that the program keeps the same timing in silence.
#include <SDL.h>

#include <atomic>
#include <memory>
#include <thread>

#include "console/tone_queue.h"
#include "host/sdl/host_clock.h"
#include "media/synthesizer.h"

namespace tonalvia::sdl {

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput() { close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the audio device where one is available (SDL's dummy driver counts as none); says on
  // standard error when the program runs silently.
  void open();
  // Starts consuming `tones`; `start` is the host clock's zero, the silent clock's reference.
  void start(ToneQueue& tones, Clock::time_point start);
  // Stops the sound; nothing consumes the queue afterwards.
  void close();

 private:
  static void callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  int sampleRate_ = 48000;
  std::unique_ptr<Synthesizer> synth_;
  Clock::time_point start_{};

  // Without an audio device a thread consumes the tone queue in real time.
  std::thread silentConsumer_;
  std::atomic<bool> stopSilentConsumer_{false};
};

}  // namespace tonalvia::sdl
