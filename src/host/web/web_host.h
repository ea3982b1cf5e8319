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
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/host.h"
#include "host/web/sound_clock.h"
#include "media/synthesizer.h"

namespace tonalvia::web {

class WebHost : public Host {
 public:
  WebHost();
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Starts the clock and the sound.
  void attach(const Attachment& pc) override;

  Time now() override;
  void waitUntil(Time t) override;
  void noKeyWaiting() override;
  void waitForToneSlot() override;
  void soundCalled(const SoundCall&) override { ++soundCalls_; }
  // The page does not keep results yet: a finished test leaves nothing behind in the browser.
  void testFinished(const TestResult&) override {}

  // The settings file lives in the page's storage: the page hands over the bytes it holds when
  // the program starts, and keeps every replacement.
  int readWholeFile(std::string_view name, std::string& bytes) override;
  int replaceWholeFile(std::string_view name, std::string_view bytes) override;

  // The program has ended: the page says so and offers to start it again.
  int finish(const ProgramEnd& end) override;
  int internalError(const std::exception& e) override;

  // The page's key handler: true when the key was the program's (the page then prevents the
  // browser's own action).
  int keyDown(const char* code, const char* key, int modifiers, bool repeat);
  // Any key let go: the auto-repeats of a held key have ended.
  void keyUp();

  // The page is hidden: the program's time stands still (with the worklet's frames, which the page
  // holds in the same task), and every wait sleeps until it goes on.
  void hold(bool on);

  static WebHost* instance();
  const Screen& screen() const { return pc_->screen; }
  // Keeps the latest half of a screenshot for the page to copy out.
  const std::string& pngPart(std::string bytes) { return png_ = std::move(bytes); }
  const std::string& pngPart() const { return png_; }

 private:
  // Brings the sound up to the clock and hands the screen to the page when it changed.
  void service();
  void feedSound();
  // The colour of each index as the canvas takes it, for the page to draw with.
  void updateColours();
  // Returns to the browser for at most ms milliseconds; a key, and with wakeOnSound the worklet's
  // next report, end it early.
  void sleep(double ms, bool wakeOnSound);
  std::uint64_t pageFrames();
  void standStillWhileHeld();

  const Attachment* pc_ = nullptr;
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
  std::string png_;
  std::array<std::uint32_t, 16> colours_{};

  std::uint64_t presentedVersion_ = ~std::uint64_t{0};
  std::uint64_t soundCalls_ = 0;
  std::uint64_t pollSoundCalls_ = ~std::uint64_t{0};
  std::uint64_t pollVersion_ = ~std::uint64_t{0};
};

}  // namespace tonalvia::web
