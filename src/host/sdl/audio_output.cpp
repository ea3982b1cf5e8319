#include "host/sdl/audio_output.h"

#include <cstdio>

namespace tonalvia::sdl {
namespace {

// The silent consumer's pace: fine enough for the tone queue (the audio device's own buffers are
// about 10 ms), coarse enough to cost nothing.
constexpr std::chrono::milliseconds kSilentStep{4};

}  // namespace

void AudioOutput::open() {
  // Synthesise at whatever rate the device runs at, so that SDL never resamples the band-limited
  // signal. Format and channel count are converted by SDL where the device differs.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ != 0) sampleRate_ = have.freq;
    // SDL's dummy driver plays nothing and is no clock: it calls back every whole millisecond
    // count of the buffer's length (10 ms for 512 frames at 48 kHz, 6 % short), so the tone queue
    // would run fast. Without a real device the program keeps its own time.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (device_ != 0 && driver != nullptr && SDL_strcmp(driver, "dummy") == 0) {
      SDL_CloseAudioDevice(device_);
      device_ = 0;
    }
  }
  if (device_ == 0) std::fprintf(stderr, "tonalvia: no audio device, running silently\n");
}

void AudioOutput::start(ToneQueue& tones, Clock::time_point start) {
  synth_ = std::make_unique<Synthesizer>(tones, sampleRate_);
  start_ = start;
  if (device_ != 0) {
    SDL_PauseAudioDevice(device_, 0);
    return;
  }
  // Without a device the queue must still drain on time, or sound() would wait for ever.
  silentConsumer_ = std::thread([this] {
    while (!stopSilentConsumer_.load(std::memory_order_relaxed)) {
      std::this_thread::sleep_for(kSilentStep);
      const std::uint64_t target = samplesBefore(timeOf(Clock::now() - start_), sampleRate_);
      if (target > synth_->position()) synth_->render(nullptr, target - synth_->position());
    }
  });
}

void AudioOutput::callback(void* self, Uint8* stream, int len) {
  // The device thread: no locks, no allocation, no logging.
  auto* audio = static_cast<AudioOutput*>(self);
  audio->synth_->render(reinterpret_cast<float*>(stream),
                        static_cast<std::size_t>(len) / sizeof(float));
}

void AudioOutput::close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (silentConsumer_.joinable()) {
    stopSilentConsumer_ = true;
    silentConsumer_.join();
  }
}

}  // namespace tonalvia::sdl
