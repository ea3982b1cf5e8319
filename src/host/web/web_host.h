#pragma once
// The browser page the emulated PC runs in: a canvas, Web Audio and the page's keys, through the
// JavaScript glue in web/.
//
// Contract with the console (all calls on the page's one thread): every wait returns to the
// browser (Asyncify) until its time, a key, or, while sound plays, the worklet's next report; keys
// reach the keyboard buffer from the page's key handler while the program waits; the screen is
// drawn by the page at its next animation frame after it changed, straight from the framebuffer,
// never half-way through an operation. The audio worklet's played frames are the tone queue's
// clock (see SoundClock); time is the page's monotonic clock since the program started.
#include <cstdint>
#include <memory>
#include <vector>

#include "console/console.h"
#include "console/synthesizer.h"
#include "host/web/sound_clock.h"

namespace tonalvia::web {

class WebHost : public Host {
 public:
  WebHost();
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Must be called once the console exists; starts the clock and the sound.
  void attach(Console& pc);

  Time now() override;
  void waitUntil(Time t) override;
  void noKeyWaiting() override;
  void waitForToneSlot() override;
  void soundCalled(const SoundCall&) override { ++soundCalls_; }

  // The program has ended: the page says so. Returns the exit status.
  int finish(const ProgramEnd& end);

  // The page's key handler: true when the key was the program's (the page then prevents the
  // browser's own action).
  int keyDown(const char* code, const char* key, int modifiers, bool repeat);
  // Any key let go: the auto-repeats of a held key have ended.
  void keyUp();

  // The page is hidden: the program's time stands still (with the worklet's frames, which the page
  // holds in the same task), and every wait sleeps until it goes on.
  void hold(bool on);

  static WebHost* instance();

 private:
  // Brings the sound up to the clock and hands the screen to the page when it changed.
  void service();
  void feedSound();
  // Returns to the browser for at most ms milliseconds; a key, and with wakeOnSound the worklet's
  // next report, end it early.
  void sleep(double ms, bool wakeOnSound);
  std::uint64_t pageFrames();
  void standStillWhileHeld();

  Console* pc_ = nullptr;
  double startMs_ = 0;
  bool held_ = false;
  double heldAtMs_ = 0;
  int sampleRate_ = 48000;
  std::unique_ptr<Synthesizer> synth_;
  std::unique_ptr<SoundClock> clock_;
  std::vector<float> block_;
  bool soundOpen_ = true;  // what the worklet holds ends in silence that lasts
  double lastYieldMs_ = 0;
  bool polled_ = false;

  std::uint64_t presentedVersion_ = ~std::uint64_t{0};
  std::uint64_t soundCalls_ = 0;
  std::uint64_t pollSoundCalls_ = ~std::uint64_t{0};
  std::uint64_t pollVersion_ = ~std::uint64_t{0};
};

}  // namespace tonalvia::web
