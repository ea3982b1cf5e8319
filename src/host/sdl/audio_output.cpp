#include "host/sdl/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tonalvia::sdl {
namespace {

// How long a device may have nothing to play before it is let go. Longer than the hearing
// test's pauses between passes (2 s), so a test keeps its device from first tone to last.
constexpr std::chrono::seconds kRestAfter{3};

// About 10 ms: the delay between a tone and the key that answers it is part of the result, so the
// buffer stays small; not shorter, or a busy machine leaves gaps. 512 frames at 48 kHz, the power
// of two nearest that at other rates.
Uint16 bufferFrames(int rate) {
  Uint16 frames = 64;
  while (frames < 8192 &&
         std::abs(frames * 2 * 48000 - 512 * rate) < std::abs(frames * 48000 - 512 * rate))
    frames *= 2;
  return frames;
}

// A device opened for a tone plays silence first (of the device's time, which runs fast while it
// fills the server's buffer): at least long enough for the stream to be playing, at most long
// enough for the program to fill the queue even while a frame of the window is being drawn.
constexpr std::uint64_t kHoldAtLeastMs = 60;
constexpr std::uint64_t kHoldAtMostMs = 150;

// Devices slower than this are opened at it and resampled by SDL or the server: the hearing test's
// tones reach 16 kHz at least.
constexpr int kMinRate = 32000;
// Asked for where the driver cannot tell the device's rate.
constexpr int kUnknownRate = 48000;

const char* formatName(SDL_AudioFormat f) {
  switch (f) {
    case AUDIO_U8:
      return "u8";
    case AUDIO_S8:
      return "s8";
    case AUDIO_S16LSB:
      return "s16le";
    case AUDIO_S16MSB:
      return "s16be";
    case AUDIO_U16LSB:
      return "u16le";
    case AUDIO_U16MSB:
      return "u16be";
    case AUDIO_S32LSB:
      return "s32le";
    case AUDIO_S32MSB:
      return "s32be";
    case AUDIO_F32LSB:
      return "float32le";
    case AUDIO_F32MSB:
      return "float32be";
    default:
      return "of an unknown format";
  }
}

// The format the callback writes that comes nearest the device's, in this machine's byte order:
// 32-bit float, 32-bit integers, or 16-bit integers for devices of 16 bits or fewer.
SDL_AudioFormat writableNear(SDL_AudioFormat f) {
  if (SDL_AUDIO_ISFLOAT(f)) return AUDIO_F32SYS;
  return SDL_AUDIO_BITSIZE(f) <= 16 ? AUDIO_S16SYS : AUDIO_S32SYS;
}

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
  // Without a device the clock kept the queue's time: up to now, before a device goes on.
  keepTime();
  // Synthesise at the rate the device runs at, so that nobody resamples the band-limited signal,
  // and in its format where the callback can write it, so that nobody converts it either. A sound
  // server (PulseAudio, PipeWire) tells its default sink's spec, and is asked at every opening:
  // after a rest, or when another device has become the default. SDL's PulseAudio backend keeps
  // whatever rate it is asked for and lets the server resample, so only the server's answer
  // helps there; a driver that cannot tell may change the rate asked for and says what it took.
  // Stereo, so that each ear can be tested on its own; SDL spreads it over other channel counts.
  SDL_AudioSpec device{};
  bool known = false;
#if SDL_VERSION_ATLEAST(2, 24, 0)
  char* name = nullptr;
  known = SDL_GetDefaultAudioInfo(&name, &device, 0) == 0 && device.freq > 0;
  SDL_free(name);
#endif
  if (!known) {
    device.freq = kUnknownRate;
    device.format = AUDIO_F32SYS;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = std::max(device.freq, kMinRate);
  want.format = writableNear(device.format);
  want.channels = 2;
  want.samples = bufferFrames(want.freq);
  want.callback = callback;
  want.userdata = this;
  if (synth_ && !synthMayChange() && want.freq != sampleRate_) {
    // Tones are sounding or queued on the grid of the synthesiser's rate: SDL converts this once.
    want.freq = sampleRate_;
    known = true;
  }
  device_ =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, known ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ != 0 && !known && have.freq != want.freq) {
    device.freq = have.freq;
    if (have.freq < kMinRate || (synth_ && !synthMayChange())) {
      SDL_CloseAudioDevice(device_);
      want.freq = have.freq < kMinRate ? kMinRate : sampleRate_;
      want.samples = bufferFrames(want.freq);
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
  }
  if (device_ == 0) return false;
  format_ = have.format;
  if (device.freq != have.freq || device.format != have.format) {
    const Conversion conversion{device.freq, device.format, have.freq, have.format};
    if (conversion != reported_) {
      // Too slow a rate or a format the callback cannot write: SDL converts, and the timing stays
      // as it is; only the tones above the device's Nyquist frequency fall silent.
      std::fprintf(stderr,
                   "tonalvia: the audio device plays %d Hz %s; the sound is made at %d Hz %s and "
                   "converted\n",
                   device.freq, formatName(device.format), have.freq, formatName(have.format));
      reported_ = conversion;
    }
  }
  if (synth_ && have.freq != sampleRate_) {
    // Nothing sounds or waits: a synthesiser at the new rate takes over where the old one got to
    // (the clock has brought it up to now), on the same grid of tone units.
    const Time from = static_cast<Time>(
        (static_cast<Wide>(synth_->position()) * kTimePerSecond + sampleRate_ - 1) / sampleRate_);
    synth_ = std::make_unique<Synthesizer>(*tones_, have.freq, from);
  }
  sampleRate_ = have.freq;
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
  synth_ = std::make_unique<Synthesizer>(tones, sampleRate_);
  start_ = start;
  lastTone_ = start;
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::callback(void* self, Uint8* stream, int len) {
  // The device thread: no locks, no allocation, no logging. The ear is read once a buffer, so a
  // change of ear moves whole buffers.
  auto* audio = static_cast<AudioOutput*>(self);
  if (audio->starting_) {
    const std::uint64_t ms =
        audio->heldFrames_ * 1000 / static_cast<std::uint64_t>(audio->sampleRate_);
    const bool queued = !audio->holding_.load(std::memory_order_acquire);
    if (ms < kHoldAtLeastMs || (!queued && ms < kHoldAtMostMs)) {
      // Silence, and the queue waits.
      std::memset(stream, 0, static_cast<std::size_t>(len));
      audio->heldFrames_ += static_cast<std::size_t>(len) / audio->frameBytes();
      return;
    }
    audio->starting_ = false;
  }
  const SDL_AudioFormat format = audio->format_;
  std::size_t frames = static_cast<std::size_t>(len) / audio->frameBytes();
  const Ear ear = audio->ear_.load(std::memory_order_relaxed);
  Uint8* out = stream;
  while (frames > 0) {
    const std::size_t n = std::min(frames, audio->mono_.size());
    audio->synth_->render(audio->mono_.data(), n);
    if (format == AUDIO_F32SYS) {
      routeToEar(audio->mono_.data(), reinterpret_cast<float*>(out), n, ear);
    } else {
      const float* stereo = audio->stereo_.data();
      routeToEar(audio->mono_.data(), audio->stereo_.data(), n, ear);
      // Rounded to the nearest step, as a sound server converts floats; the synthesiser's peak
      // stays below half of full scale, so nothing needs clipping.
      if (format == AUDIO_S16SYS) {
        auto* o = reinterpret_cast<Sint16*>(out);
        for (std::size_t i = 0; i < 2 * n; ++i)
          o[i] = static_cast<Sint16>(std::lrint(stereo[i] * 32767.0f));
      } else {
        auto* o = reinterpret_cast<Sint32*>(out);
        for (std::size_t i = 0; i < 2 * n; ++i)
          o[i] = static_cast<Sint32>(std::lrint(static_cast<double>(stereo[i]) * 2147483647.0));
      }
    }
    out += n * audio->frameBytes();
    frames -= n;
  }
}

void AudioOutput::close() {
  closeDevice();
  resting_ = false;
  tones_ = nullptr;
}

void AudioOutput::play() {
  // A stream that starts is not heard from its first sample: what it sends before the server has
  // begun to play it can be lost (recorded from a PulseAudio sink at 44.1 kHz, the first 1.3 ms
  // of a pass's first tone were missing, twice in two tries). And it asks for its first buffers at
  // once, back to back, faster than the program queues the tones after the first: a tone that
  // begins the sound was heard alone, followed by a gap as long as those buffers (1.7 ms of the
  // generator's tone, then 20 ms of silence). So the device plays silence first, and the queue
  // waits for it (as the program's time runs on), until the stream plays and the program has
  // queued all it can or waits itself.
  starting_ = true;
  heldFrames_ = 0;
  holding_.store(tones_ != nullptr, std::memory_order_release);
  SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::keepTime() {
  if (device_ != 0) {
    if (tones_ && tones_->full()) holding_.store(false, std::memory_order_release);
    return;
  }
  if (!synth_ || !tones_) return;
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
  // SDL's PulseAudio backend learns which sink is the server's default only when its audio
  // starts: a new default (a headset plugged in, another device chosen) is seen by starting it
  // afresh, which costs about 2 ms once a rest.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioInitialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!openDevice()) {
    std::fprintf(stderr, "tonalvia: the audio device cannot be opened again, running silently\n");
    return true;
  }
  play();
  return false;
}

void AudioOutput::idle() {
  if (!tones_) return;
  // The program waits: whatever it meant to queue before, it has queued.
  holding_.store(false, std::memory_order_release);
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
  if (synth_) play();
  return true;
}

}  // namespace tonalvia::sdl
