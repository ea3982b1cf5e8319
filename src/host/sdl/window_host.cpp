#include "host/sdl/window_host.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

#include "console/visible_text.h"
#include "host/sdl/keys.h"
#include "host/sdl/no_sound_screen.h"
#include "host/sdl/screenshot.h"
#include "media/results_file.h"

namespace tonalvia::sdl {
namespace {

using std::chrono::milliseconds;

// Longest single sleep while the program only polls or waits. Events wake the sleep at once (the
// display's and the audio devices' alike), so this only bounds what a missed wake-up could cost.
constexpr milliseconds kMaxSleep{250};
// How long the title names the picture F12 took.
constexpr std::chrono::seconds kPictureInTitle{3};
// How long one wait for a free slot of the tone queue may block before the window is serviced.
constexpr milliseconds kToneSlotWait{4};
// While the program is busy (sound and polls alternating), look at the event queue at most this
// often: plenty for keys, and the polls themselves stay cheap.
constexpr milliseconds kPumpInterval{1};

}  // namespace

WindowHost::~WindowHost() {
  audio_.close();
  window_.close();
  SDL_Quit();
}

bool WindowHost::open(std::string& error, Ear ear) {
  windowOpen_ = window_.open(error);
  if (!windowOpen_) return false;
  audio_.setEar(ear);
  audio_.open();
  updateTitle();
  return true;
}

bool WindowHost::showSoundNotice() {
  if (audio_.soundOn() || audio_.silenceChosen()) return true;
  const Screen notice = noSoundScreen();
  window_.frameDueNow();
  window_.presentIfChanged(notice);
  SDL_Event e;
  bool dismissed = false;
  while (!dismissed && SDL_WaitEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        return false;
      case SDL_KEYDOWN:
        // Shift or Ctrl alone is no answer; F11 is the window's.
        if (isModifier(e.key.keysym.sym) || e.key.keysym.sym == SDLK_F11) break;
        dismissed = true;
        keyHeldFromNotice_ = true;
        break;
      case SDL_AUDIODEVICEADDED:
        dismissed = audio_.deviceAdded(e.adevice);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.sizeChanged();
        window_.repaintNeeded();
        break;
      default:
        break;
    }
    window_.presentIfChanged(notice);
  }
  // The key that ended the notice, and its text, are not the program's.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  // The program's first screen must be shown even if its version happens to be the notice's.
  window_.texturesLost();
  updateTitle();
  return true;
}

void WindowHost::attach(const Attachment& pc) {
  pc_ = &pc;
  start_ = Clock::now();
  audio_.start(pc.tones, start_);
  if (keyHeldFromNotice_) pc.keyboard.discard();
  // Events that came meanwhile (keys, a closed window) wait for the program's first host call:
  // attaching never throws.
  lastPump_ = start_;
  presentIfChanged();
}

Time WindowHost::now() {
  return timeOf(Clock::now() - start_);
}

bool WindowHost::sleepUntil(Clock::time_point until, milliseconds limit) {
  // A change of the screen that is waiting for its frame wakes us in time to show it, and the
  // title gives the picture's name back in time.
  if (pc_) until = window_.wakeFor(pc_->screen, until);
  if (picture_) until = std::min(until, pictureUntil_);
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
    audio_.idle();
    sleepUntil(start_ + durationOf(t), kMaxSleep);
  }
}

void WindowHost::soundCalled(const SoundCall& call) {
  ++soundCalls_;
  // The program's own clock brings the queue up to now before the tone joins it, so that the
  // tone starts where a device would start it.
  audio_.keepTime();
  if ((call.kind == SoundCall::Kind::Sound || call.kind == SoundCall::Kind::Beep) &&
      audio_.toneComing())
    updateTitle();
}

void WindowHost::noKeyWaiting() {
  const std::uint64_t version = pc_->screen.version;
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
  audio_.idle();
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
  pc_->tones.waitForSlotFor(kToneSlotWait);
  audio_.keepTime();
}

void WindowHost::pumpEvents() {
  lastPump_ = Clock::now();
  audio_.keepTime();
  if (picture_ && lastPump_ >= pictureUntil_) {
    picture_.reset();
    updateTitle();
  }
  // One look at the display connection, then drain what it brought: SDL_PollEvent would read the
  // connection again for every event.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
  presentIfChanged();
}

void WindowHost::presentIfChanged() {
  if (pc_) window_.presentIfChanged(pc_->screen);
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
      // The system's own auto-repeat (X: after 660 ms, 25 a second) marks the key's repeats,
      // and the text that comes with them.
      const bool repeat = e.key.repeat != 0;
      lastKeyRepeated_ = repeat;
      // The window's own keys never reach the program.
      if (sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
        if (!repeat) window_.toggleFullscreen();
        return;
      }
      if (sym == SDLK_F12) {
        if (!repeat) takeScreenshot();
        return;
      }
      if (const std::optional<Ear> ear = earKey(sym, mod)) {
        if (!repeat) {
          audio_.setEar(*ear);
          updateTitle();
        }
        return;
      }
      if (ended_) {
        keyAfterEnd_ = true;
        return;
      }
      if (auto key = keyFromSdl(sym, mod)) {
        key->repeat = repeat;
        pc_->keyboard.press(*key);
      }
      return;
    }
    case SDL_KEYUP:
      // A key let go ends its repeats; a modifier never repeats, so it ends none.
      if (!ended_ && !isModifier(e.key.keysym.sym)) pc_->keyboard.release();
      return;
    case SDL_TEXTINPUT:
      if (ended_) {
        keyAfterEnd_ = true;
        return;
      }
      pressTypedText(pc_->keyboard, e.text.text, lastKeyRepeated_);
      lastKeyRepeated_ = false;
      return;
    case SDL_AUDIODEVICEADDED:
      if (audio_.deviceAdded(e.adevice)) updateTitle();
      return;
    case SDL_AUDIODEVICEREMOVED:
      if (audio_.deviceRemoved(e.adevice)) updateTitle();
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.sizeChanged();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        window_.repaintNeeded();
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      window_.texturesLost();
      return;
    default:
      return;
  }
}

void WindowHost::windowClosed() {
  // Closing the window ends the program at once: silent, and nothing more is written.
  pc_->tones.silence();
  audio_.close();
  throw ProgramEnd{0, true};
}

void WindowHost::takeScreenshot() {
  if (!pc_) return;
  std::filesystem::path file;
  std::string error;
  // The title says where the picture went, for a while; the whole path and any failure go to
  // standard error too, with the control bytes of a TONALVIA_PICTURES_DIR made visible.
  if (saveScreenshot(pc_->screen, file, error)) {
    std::fprintf(stderr, "tonalvia: screen saved as %s\n", visibleText(file.string()).c_str());
    picture_ = file.filename().string();
  } else {
    std::fprintf(stderr, "tonalvia: %s\n", visibleText(error).c_str());
    picture_ = "Bild nicht gespeichert";
  }
  pictureUntil_ = Clock::now() + kPictureInTitle;
  updateTitle();
}

void WindowHost::testFinished(const TestResult& result) {
  media::KeptResult kept{media::localTimestamp(std::time(nullptr)), media::ResultEar::Both, result};
  switch (audio_.ear()) {
    case Ear::Left:
      kept.ear = media::ResultEar::Left;
      break;
    case Ear::Right:
      kept.ear = media::ResultEar::Right;
      break;
    case Ear::Both:
      break;
  }
  const media::ResultsWriteError error = media::appendResult(media::kResultsFileName, kept);
  if (error == media::ResultsWriteError::None) return;
  const std::string_view message = media::resultsWriteMessage(error);
  std::fprintf(stderr, "tonalvia: %s: %.*s\n", media::kResultsFileName,
               static_cast<int>(message.size()), message.data());
  picture_ = std::string(message);
  pictureUntil_ = Clock::now() + kPictureInTitle;
  updateTitle();
}

void WindowHost::updateTitle() {
  window_.setTitle(windowTitle(TitleState{audio_.ear(), audio_.soundOn(), picture_}));
}

int WindowHost::finish(const ProgramEnd& end) {
  ended_ = true;
  if (!end.stoppedByHost && end.status != 0 && windowOpen_ && pc_) {
    // The message stays until the user has seen it: keys typed before it appeared do not count.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    window_.frameDueNow();
    presentIfChanged();
    SDL_Event e;
    while (!keyAfterEnd_) {
      // Awake in time to give the title back after F12, asleep otherwise until an event.
      int wait = -1;
      if (picture_)
        wait = static_cast<int>(std::max<std::int64_t>(
            1, std::chrono::duration_cast<milliseconds>(pictureUntil_ - Clock::now()).count()));
      if (SDL_WaitEventTimeout(&e, wait)) handle(e);
      if (picture_ && Clock::now() >= pictureUntil_) {
        picture_.reset();
        updateTitle();
      }
      presentIfChanged();
    }
  }
  audio_.close();
  return end.stoppedByHost ? 0 : end.status;
}

int WindowHost::internalError(const std::exception&) {
  // The audio device's thread reads the console's tone queue, which goes with the console.
  audio_.close();
  throw;
}

}  // namespace tonalvia::sdl
