#pragma once
// The window's sound. The audio device's callback consumes the tone queue and so is the queue's
// clock. Where there is no device (none could be opened, SDL's dummy driver, or the device went
// away while the program ran) the program's own clock consumes the queue instead, on the
// program's thread at every host call, so the program keeps the same timing in silence. A device
// that has had nothing to play for a few seconds is let go (its buffers cost a wake-up every few
// milliseconds) and opened again when the next tone comes; meanwhile the program's clock keeps
// the queue's time, as it does without a device.
//
// Everything here but the callback runs on the program's thread.
#include <SDL.h>

#include <array>
#include <atomic>
#include <memory>

#include "console/tone_queue.h"
#include "host/sdl/ear.h"
#include "host/sdl/host_clock.h"
#include "media/synthesizer.h"

namespace tonalvia::sdl {

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput() { close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device in stereo at the rate it runs at, where one is available (SDL's
  // dummy driver counts as none); says on standard error when the program runs silently.
  void open();
  // SDL_AUDIODRIVER names the dummy or the disk driver: whoever started the program chose a
  // silent run on purpose (every window test does), and needs no telling.
  bool silenceChosen() const { return silenceChosen_; }
  // Sound can be heard: a device plays, or one is resting and opens with the next tone.
  bool soundOn() const { return device_ != 0 || resting_; }

  // Starts consuming `tones`; `start` is the host clock's zero, the program's own clock.
  void start(ToneQueue& tones, Clock::time_point start);
  // Stops the sound; nothing consumes the queue afterwards.
  void close();

  // Without a device: consumes the queue up to now. Cheap; call it at every host call.
  void keepTime();
  // A tone is about to be queued: a resting device is opened again. True when soundOn() changed
  // (no device could be opened).
  bool toneComing();
  // The program only waits: a device with nothing to play for a while is let go.
  void idle();
  // SDL's device events. True when soundOn() changed.
  bool deviceRemoved(const SDL_AudioDeviceEvent& e);
  bool deviceAdded(const SDL_AudioDeviceEvent& e);

  void setEar(Ear ear) { ear_.store(ear, std::memory_order_relaxed); }
  Ear ear() const { return ear_.load(std::memory_order_relaxed); }

  // For tests: the open device (0: none), to pretend it went away; and the disk driver resting
  // as a sound server's device does.
  SDL_AudioDeviceID device() const { return device_; }
  void letRecordingRest() { diskDriver_ = false; }

 private:
  bool openDevice();
  // Lets an open device play, holding the queue until the program has queued its tones.
  void play();
  std::size_t frameBytes() const { return 2 * SDL_AUDIO_BITSIZE(format_) / 8; }
  // Nothing sounds or waits in the queue: the synthesiser may change its rate.
  bool synthMayChange() const { return tones_ != nullptr && tones_->size() == 0; }
  void closeDevice();
  static void callback(void* self, Uint8* stream, int len);

  bool audioInitialised_ = false;
  bool silenceChosen_ = false;
  // SDL's dummy driver plays nothing: no device is ever opened on it.
  bool dummyDriver_ = false;
  // SDL's disk driver records a session into one file, which opening it again would start
  // afresh: it never rests.
  bool diskDriver_ = false;
  SDL_AudioDeviceID device_ = 0;
  bool resting_ = false;
  // The synthesiser's rate, and the open device's sample format (32-bit float, 32 or 16-bit).
  int sampleRate_ = 48000;
  SDL_AudioFormat format_ = AUDIO_F32SYS;
  // A device that plays another rate or format than it is given, as last said on standard error.
  struct Conversion {
    int deviceRate = 0;
    SDL_AudioFormat deviceFormat = 0;
    int rate = 0;
    SDL_AudioFormat format = 0;
    bool operator==(const Conversion&) const = default;
  };
  Conversion reported_{};
  std::unique_ptr<Synthesizer> synth_;
  ToneQueue* tones_ = nullptr;
  Clock::time_point start_{};
  Clock::time_point lastTone_{};
  std::atomic<Ear> ear_{Ear::Both};
  // Set by play(), cleared by the program's thread once the tones are queued.
  std::atomic<bool> holding_{false};
  // The callback's (set by play() before the device runs): the silence it has played first.
  bool starting_ = false;
  std::uint64_t heldFrames_ = 0;
  // The callback's mono samples before they are spread over the ears, and the stereo ones before
  // they become 16-bit (no allocation there).
  std::array<float, 1024> mono_{};
  std::array<float, 2048> stereo_{};
};

}  // namespace tonalvia::sdl
