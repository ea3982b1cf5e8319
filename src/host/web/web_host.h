#pragma once
// The browser page the emulated PC runs in: a canvas, Web Audio and the page's keys, through the
// JavaScript glue in web/.
//
// Contract with the console (all calls on the program's worker, web/bridge.js, off the page's
// thread): every wait returns to the worker's event loop (Asyncify) until its time, a key, or,
// while sound plays, the worklet's next frames; keys reach the keyboard buffer from the page's key
// handler, passed on by the worker while the program waits; the screen goes to the page as the
// rows that changed, never half-way through an operation. The audio worklet's played frames are
// the tone queue's clock (see SoundClock); time is the worker's monotonic clock since the program
// started, less every stretch it stood still: while the page is hidden, while sound that was
// asked for is starting, and wherever it would otherwise run ahead of what the worklet played.
// Every render goes through a SoundLog, from which the page's recording is rendered again (the
// worklet keeps no samples).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/host.h"
#include "host/web/sound_clock.h"
#include "host/web/sound_log.h"
#include "media/synthesizer.h"

namespace tonalvia::web {

class WebHost : public Host {
 public:
  // settingsName: the one file the page keeps (in its storage).
  explicit WebHost(std::string settingsName);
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
  // A finished test goes to the page as one line of the results table (media/results_file.h),
  // stamped with the local time; the page keeps it with its ear and never answers, so that
  // nothing here can hold the test up.
  void testFinished(const TestResult& result) override;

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

  // The page is hidden: the program's time stands still (with the worklet's frames, which the
  // worker holds in the same task), and every wait sleeps until it goes on.
  void hold(bool on);

  // How far the program's time may run ahead of the frames the worklet has played, in
  // milliseconds: the worklet's reports come in steps (a quantum where memory is shared, a
  // report's worth over a message port), and a step must not count as running ahead.
  static constexpr double kAheadToleranceMs = 30;

  static WebHost* instance();
  const Screen& screen() const { return pc_->screen; }
  // Keeps the latest half of a screenshot for the page to copy out.
  const std::string& pngPart(std::string bytes) { return png_ = std::move(bytes); }
  const std::string& pngPart() const { return png_; }

 private:
  // What the program is doing with the tone queue when the sound is serviced.
  enum class Filling {
    kNo,              // waiting for time or a key: what is queued is all that comes for now
    kWaitingForSlot,  // the queue is full, and the next tone is queued as soon as a slot frees
    kQueuing,         // a tone was queued since the last poll, and the next may follow at once
  };
  // Brings the sound up to the clock and hands the screen to the page when it changed.
  void service(Filling filling = Filling::kNo);
  void feedSound(Filling filling);
  void presentScreen();
  // The colour of each index as the canvas takes it, for the page to draw with.
  void updateColours();
  // Returns to the browser for at most ms milliseconds; a key, and with wakeOnSound the worklet's
  // next report, end it early.
  void sleep(double ms, bool wakeOnSound);
  std::uint64_t pageFrames(Time t) const;
  void standStillWhileHeld();
  // The reasons the program's time stands still; it goes on once none holds.
  enum StillReason : unsigned { kPageHidden = 1, kSoundStarting = 2 };
  void standStill(unsigned reason, bool on);
  // Pulls the program's time back to what the worklet has played, where it ran ahead.
  void keepBehindSound(bool wanted, Time t);

  std::string settingsName_;
  const Attachment* pc_ = nullptr;
  double startMs_ = 0;
  bool held_ = false;
  unsigned still_ = 0;
  double stillAtMs_ = 0;
  // The program's time and the frames played when the worklet's present run began.
  bool anchored_ = false;
  std::uint32_t anchorGeneration_ = 0;
  Time anchorTime_ = 0;
  std::uint64_t anchorPlayed_ = 0;
  int sampleRate_ = 48000;
  std::unique_ptr<Synthesizer> synth_;
  std::unique_ptr<SoundClock> clock_;
  std::vector<float> block_;
  bool soundOpen_ = true;  // what the worklet holds ends in silence that lasts
  double lastYieldMs_ = 0;
  double lastBusyServiceMs_ = 0;
  bool polled_ = false;
  std::string png_;
  std::array<std::uint32_t, 16> colours_{};

  std::uint64_t presentedVersion_ = ~std::uint64_t{0};
  std::uint64_t soundCalls_ = 0;
  std::uint64_t pollSoundCalls_ = ~std::uint64_t{0};
  std::uint64_t pollVersion_ = ~std::uint64_t{0};
};

}  // namespace tonalvia::web
