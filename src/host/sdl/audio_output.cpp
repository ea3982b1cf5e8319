#include "host/sdl/audio_output.h"

#include <algorithm>
#include <cstdio>

namespace tonalvia::sdl {
namespace {

// How long a device may have nothing to play before it is let go. Longer than the hearing
// test's pauses between passes (2 s), so a test keeps its device from first tone to last.
constexpr std::chrono::seconds kRestAfter{3};

// About 10 ms at 48 kHz: the delay between a tone and the key that answers it is part of the
// result, so the buffer stays small.
constexpr Uint16 kBufferFrames = 512;

bool driverIs(const char* name, const char* driver) {
  return name != nullptr && SDL_strcasecmp(name, driver) == 0;
}

}  // namespace

void AudioOutput::open() {
  const char* asked = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  silenceChosen_ = driverIs(asked, "dummy") || driverIs(asked, "disk");
  audioInitialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // SDL's dummy driver plays nothing and is no clock: it calls back every whole millisecond
  // count of the buffer's length (10 ms for 512 frames at 48 kHz, 6 % short), so the tone queue
  // would run fast. Without a real device the program keeps its own time.
  dummyDriver_ = audioInitialised_ && driverIs(SDL_GetCurrentAudioDriver(), "dummy");
  diskDriver_ = audioInitialised_ && driverIs(SDL_GetCurrentAudioDriver(), "disk");
  if (!openDevice()) std::fprintf(stderr, "tonalvia: no audio device, running silently\n");
}

bool AudioOutput::openDevice() {
  if (!audioInitialised_ || dummyDriver_) return false;
  // Synthesise at whatever rate the device runs at, so that SDL never resamples the band-limited
  // signal. Stereo, so that each ear can be tested on its own; where the device has another
  // channel count or format, SDL converts.
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate_;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ != 0 && rateFixed_ && have.freq != sampleRate_) {
    // A device that came later runs at another rate than the synthesiser, which keeps its
    // tones' places on the grid of its first rate: SDL converts this once.
    SDL_CloseAudioDevice(device_);
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (device_ == 0) return false;
  if (!rateFixed_) sampleRate_ = have.freq;
  return true;
}

void AudioOutput::closeDevice() {
  if (device_ == 0) return;
  // Waits for a callback under way: afterwards the synthesiser is the program thread's alone.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void AudioOutput::start(ToneQueue& tones, Clock::time_point start) {
  tones_ = &tones;
  rateFixed_ = true;
  synth_ = std::make_unique<Synthesizer>(tones, sampleRate_);
  start_ = start;
  lastTone_ = start;
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::callback(void* self, Uint8* stream, int len) {
  // The device thread: no locks, no allocation, no logging. The ear is read once a buffer, so a
  // change of ear moves whole buffers.
  auto* audio = static_cast<AudioOutput*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  std::size_t frames = static_cast<std::size_t>(len) / (2 * sizeof(float));
  const Ear ear = audio->ear_.load(std::memory_order_relaxed);
  while (frames > 0) {
    const std::size_t n = std::min(frames, audio->mono_.size());
    audio->synth_->render(audio->mono_.data(), n);
    routeToEar(audio->mono_.data(), out, n, ear);
    out += 2 * n;
    frames -= n;
  }
}

void AudioOutput::close() {
  closeDevice();
  resting_ = false;
  tones_ = nullptr;
}

void AudioOutput::keepTime() {
  if (device_ != 0 || !synth_ || !tones_) return;
  // The samples that have started by now (console/time.h's one rule). After a device, whose
  // buffers ran ahead of the clock, this waits until the clock has caught up.
  const std::uint64_t target = samplesBefore(timeOf(Clock::now() - start_), sampleRate_);
  if (target > synth_->position()) synth_->render(nullptr, target - synth_->position());
}

bool AudioOutput::toneComing() {
  lastTone_ = Clock::now();
  if (!resting_) return false;
  resting_ = false;
  // The clock brings the queue up to now, and the device goes on from there.
  keepTime();
  if (!openDevice()) {
    std::fprintf(stderr, "tonalvia: the audio device cannot be opened again, running silently\n");
    return true;
  }
  SDL_PauseAudioDevice(device_, 0);
  return false;
}

void AudioOutput::idle() {
  if (!tones_) return;
  const auto now = Clock::now();
  // The queue holds a tone until it has finished playing; the fall into silence after it takes a
  // few milliseconds, long over when the device rests.
  if (tones_->size() > 0) {
    lastTone_ = now;
    return;
  }
  if (device_ == 0 || diskDriver_ || now - lastTone_ < kRestAfter) return;
  closeDevice();
  resting_ = true;
}

bool AudioOutput::deviceRemoved(const SDL_AudioDeviceEvent& e) {
  if (e.iscapture || device_ == 0 || e.which != device_) return false;
  closeDevice();
  std::fprintf(stderr, "tonalvia: the audio device went away, running silently\n");
  return true;
}

bool AudioOutput::deviceAdded(const SDL_AudioDeviceEvent& e) {
  // SDL announces every device it knows at start too: only a program without sound opens one.
  if (e.iscapture || device_ != 0 || resting_) return false;
  keepTime();
  if (!openDevice()) return false;
  std::fprintf(stderr, "tonalvia: playing on the audio device\n");
  lastTone_ = Clock::now();
  if (synth_) SDL_PauseAudioDevice(device_, 0);
  return true;
}

}  // namespace tonalvia::sdl
