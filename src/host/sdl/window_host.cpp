#include "host/sdl/window_host.h"

#include <algorithm>
#include <cstdio>

#include "console/cp437.h"
#include "host/sdl/screenshot.h"

namespace tonalvia::sdl {
namespace {

__extension__ typedef __int128 Wide;

using std::chrono::milliseconds;

// Key-down events of the keys that produce no text, as the PC keyboard reports them: the control
// characters ENTER, ESC, Backspace and Tab, and the extended keys with code 0 and their scan code.
struct SdlKey {
  SDL_Keycode sym;
  Key key;
};
constexpr SdlKey kKeys[] = {
    {SDLK_RETURN, {13, 0}},   {SDLK_KP_ENTER, {13, 0}}, {SDLK_ESCAPE, {27, 0}},
    {SDLK_BACKSPACE, {8, 0}}, {SDLK_TAB, {9, 0}},       {SDLK_UP, {0, 72}},
    {SDLK_DOWN, {0, 80}},     {SDLK_LEFT, {0, 75}},     {SDLK_RIGHT, {0, 77}},
    {SDLK_HOME, {0, 71}},     {SDLK_END, {0, 79}},      {SDLK_PAGEUP, {0, 73}},
    {SDLK_PAGEDOWN, {0, 81}}, {SDLK_INSERT, {0, 82}},   {SDLK_DELETE, {0, 83}},
    {SDLK_F1, {0, 59}},       {SDLK_F2, {0, 60}},       {SDLK_F3, {0, 61}},
    {SDLK_F4, {0, 62}},       {SDLK_F5, {0, 63}},       {SDLK_F6, {0, 64}},
    {SDLK_F7, {0, 65}},       {SDLK_F8, {0, 66}},       {SDLK_F9, {0, 67}},
    {SDLK_F10, {0, 68}},
};
// With Num Lock off the keypad is the second set of cursor keys, as on the PC keyboard; with it
// on, its digits arrive as text.
constexpr SdlKey kKeypadCursorKeys[] = {
    {SDLK_KP_8, {0, 72}}, {SDLK_KP_2, {0, 80}},      {SDLK_KP_4, {0, 75}}, {SDLK_KP_6, {0, 77}},
    {SDLK_KP_7, {0, 71}}, {SDLK_KP_1, {0, 79}},      {SDLK_KP_9, {0, 73}}, {SDLK_KP_3, {0, 81}},
    {SDLK_KP_0, {0, 82}}, {SDLK_KP_PERIOD, {0, 83}},
};

// The silent consumer's pace: fine enough for the tone queue (the audio device's own buffers are
// about 10 ms), coarse enough to cost nothing.
constexpr milliseconds kSilentStep{4};
// Longest single sleep while the program only polls or waits, so that host events (a resize, an
// expose) never wait long.
constexpr milliseconds kMaxSleep{10};
// How long one wait for a free slot of the tone queue may block before the window is serviced.
constexpr milliseconds kToneSlotWait{4};
// While the program is busy (sound and polls alternating), look at the event queue at most this
// often: plenty for keys, and the polls themselves stay cheap.
constexpr milliseconds kPumpInterval{1};

constexpr int kMinScale = 1;

Time timeOf(std::chrono::steady_clock::duration d) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return static_cast<Time>(static_cast<Wide>(ns) * kTimePerSecond / 1'000'000'000);
}
std::chrono::steady_clock::duration durationOf(Time t) {
  return std::chrono::nanoseconds(
      static_cast<std::int64_t>(static_cast<Wide>(t) * 1'000'000'000 / kTimePerSecond));
}

}  // namespace

std::optional<Key> keyFromSdl(SDL_Keycode sym, Uint16 mod) {
  for (const SdlKey& k : kKeys)
    if (k.sym == sym) return k.key;
  if (!(mod & KMOD_NUM))
    for (const SdlKey& k : kKeypadCursorKeys)
      if (k.sym == sym) return k.key;
  return std::nullopt;
}

WindowHost::~WindowHost() {
  closeAudio();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool WindowHost::open(std::string& error) {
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

  // Synthesise at whatever rate the device runs at, so that SDL never resamples the band-limited
  // signal. Format and channel count are converted by SDL where the device differs.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audioCallback;
    want.userdata = this;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_ != 0) sampleRate_ = have.freq;
    // SDL's dummy driver plays nothing and is no clock: it calls back every whole millisecond
    // count of the buffer's length (10 ms for 512 frames at 48 kHz, 6 % short), so the tone queue
    // would run fast. Without a real device the program keeps its own time.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (audio_ != 0 && driver != nullptr && SDL_strcmp(driver, "dummy") == 0) {
      SDL_CloseAudioDevice(audio_);
      audio_ = 0;
    }
  }
  if (audio_ == 0) std::fprintf(stderr, "tonalvia: no audio device, running silently\n");
  return true;
}

void WindowHost::attach(Console& pc) {
  pc_ = &pc;
  synth_ = std::make_unique<Synthesizer>(pc.toneQueue(), sampleRate_);
  start_ = Clock::now();
  if (audio_ != 0) {
    SDL_PauseAudioDevice(audio_, 0);
  } else {
    // Without a device the queue must still drain on time, or sound() would wait for ever.
    silentConsumer_ = std::thread([this] {
      while (!stopSilentConsumer_.load(std::memory_order_relaxed)) {
        std::this_thread::sleep_for(kSilentStep);
        auto target = static_cast<std::uint64_t>(static_cast<Wide>(timeOf(Clock::now() - start_)) *
                                                 sampleRate_ / kTimePerSecond);
        if (target > synth_->position()) synth_->render(nullptr, target - synth_->position());
      }
    });
  }
  pumpEvents();
}

void WindowHost::audioCallback(void* self, Uint8* stream, int len) {
  // The device thread: no locks, no allocation, no logging.
  auto* host = static_cast<WindowHost*>(self);
  host->synth_->render(reinterpret_cast<float*>(stream),
                       static_cast<std::size_t>(len) / sizeof(float));
}

void WindowHost::closeAudio() {
  if (audio_ != 0) {
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
  }
  if (silentConsumer_.joinable()) {
    stopSilentConsumer_ = true;
    silentConsumer_.join();
  }
}

Time WindowHost::now() {
  return timeOf(Clock::now() - start_);
}

bool WindowHost::sleepUntil(Clock::time_point until, milliseconds limit) {
  // A change of the screen that is waiting for its frame wakes us in time to show it.
  if (pc_ && pc_->screen().version != presentedVersion_)
    until = std::min(until, lastPresent_ + frameInterval_);
  auto left = until - Clock::now();
  if (left <= Clock::duration::zero()) return true;
  if (left < milliseconds(1)) {
    std::this_thread::sleep_until(until);
    return true;
  }
  auto ms = std::min(std::chrono::duration_cast<milliseconds>(left), limit);
  // Returns early when an event arrives; the caller pumps it.
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms.count())) == 1;
}

void WindowHost::waitUntil(Time t) {
  for (;;) {
    pumpEvents();
    if (now() >= t) return;
    sleepUntil(start_ + durationOf(t), kMaxSleep);
  }
}

void WindowHost::noKeyWaiting() {
  const std::uint64_t version = pc_->screen().version;
  const bool onlyPolling = version == pollVersion_ && soundCalls_ == pollSoundCalls_;
  pollVersion_ = version;
  pollSoundCalls_ = soundCalls_;
  if (!onlyPolling) {
    // Busy (a sweep queues a tone between two polls): never sleep, look at events now and then.
    if (Clock::now() - lastPump_ >= kPumpInterval) pumpEvents();
    return;
  }
  // The program does nothing but wait for a key: sleep until one arrives, or until the next
  // clock tick, where a timer event or a counted pause may be due.
  Time nextTick = (now() / kTimePerTick + 1) * kTimePerTick;
  // SDL has just looked at the display connection itself; with nothing arrived, a second look
  // would only cost the idle loop its system calls.
  if (sleepUntil(start_ + durationOf(nextTick), kMaxSleep))
    pumpEvents();
  else
    presentIfChanged();
}

void WindowHost::waitForToneSlot() {
  pumpEvents();
  pc_->toneQueue().waitForSlotFor(kToneSlotWait);
}

void WindowHost::pumpEvents() {
  lastPump_ = Clock::now();
  // One look at the display connection, then drain what it brought: SDL_PollEvent would read the
  // connection again for every event.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
  presentIfChanged();
}

void WindowHost::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      if (ended_) {
        keyAfterEnd_ = true;
        return;
      }
      windowClosed();
    case SDL_KEYDOWN: {
      SDL_Keycode sym = e.key.keysym.sym;
      Uint16 mod = e.key.keysym.mod;
      // The window's own keys never reach the program.
      if (sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
        if (!e.key.repeat) toggleFullscreen();
        return;
      }
      if (sym == SDLK_F12) {
        if (!e.key.repeat) takeScreenshot();
        return;
      }
      if (ended_) {
        keyAfterEnd_ = true;
        return;
      }
      if (auto key = keyFromSdl(sym, mod)) pc_->keyboard().press(*key);
      return;
    }
    case SDL_TEXTINPUT:
      if (ended_) {
        keyAfterEnd_ = true;
        return;
      }
      for (char c : cp437FromUtf8(e.text.text)) {
        auto b = static_cast<std::uint8_t>(c);
        if (b >= 32 && b != 127) pc_->keyboard().press(Key{b, 0});
      }
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        needsRender_ = true;
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      presentedVersion_ = ~std::uint64_t{0};
      return;
    default:
      return;
  }
}

void WindowHost::windowClosed() {
  // Closing the window ends the program at once: silent, and nothing more is written.
  pc_->toneQueue().silence();
  closeAudio();
  throw ProgramEnd{0, true};
}

void WindowHost::takeScreenshot() {
  if (!pc_) return;
  std::filesystem::path file;
  std::string error;
  // The window has no place for a message; whoever started it from a terminal sees this one.
  if (saveScreenshot(pc_->screen(), file, error))
    std::fprintf(stderr, "tonalvia: screen saved as %s\n", file.c_str());
  else
    std::fprintf(stderr, "tonalvia: %s\n", error.c_str());
}

void WindowHost::toggleFullscreen() {
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsRender_ = true;
}

void WindowHost::presentIfChanged() {
  if (!pc_) return;
  const Screen& screen = pc_->screen();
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

void WindowHost::render() {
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

int WindowHost::finish(const ProgramEnd& end) {
  ended_ = true;
  if (!end.stoppedByHost && end.status != 0 && window_ && pc_) {
    // The message stays until the user has seen it: keys typed before it appeared do not count.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    lastPresent_ = {};
    presentIfChanged();
    SDL_Event e;
    while (!keyAfterEnd_ && SDL_WaitEvent(&e)) {
      handle(e);
      presentIfChanged();
    }
  }
  closeAudio();
  return end.stoppedByHost ? 0 : end.status;
}

}  // namespace tonalvia::sdl
