#pragma once
// The tone queue's clock in the browser. While the audio worklet plays, the frames it has played
// are the clock, as the audio callback is in the window; while no audio runs (before the first
// key or click, no output device, a worklet that failed to load, a context that stays suspended)
// the page's own clock takes over at the frame where the worklet stopped, so the program's timing
// never jumps and never stops. While sound that was asked for is starting (the context resuming
// after a silence), the clock holds, so that the first tone is heard whole rather than consumed
// unheard; the program's own time runs on.
//
// Frames are counted at the audio context's rate from program start (the synthesiser's sample
// numbers). The worklet counts its own frames from 0 in each "generation": every time the page
// (re)starts it, so that nothing of an earlier run of the worklet is ever mixed into a new one.
#include <cstdint>

namespace tonalvia::web {

// What the page last heard from the worklet.
struct WorkletReport {
  bool running = false;          // the context runs and the worklet reports in time
  bool held = false;             // not yet, but the sound is starting: the queue waits for it
  std::uint32_t generation = 0;  // the worklet run these frames belong to
  std::uint64_t frames = 0;      // frames the worklet has output in this generation
};

class SoundClock {
 public:
  // How far ahead of the worklet the synthesiser renders by default: room for the worker to be
  // late by a frame or a garbage collection without a gap, and no more, since a tone queued now
  // is heard only after it. The worklet wakes the worker when less than 30 ms is left
  // (web/worklet.js, WANT_MS): two of Chromium's 20 ms bursts leave 24 ms, and the worker then
  // has two bursts' time to answer, woken 25 times a second (with 52 ms, woken after two bursts
  // that left 12 ms, it had one, too little under the browser stage's load; looking every 20 ms
  // it woke 50 times a second, 1.7 % of a core against 1.0 %). Two bursts of WebKit's audio
  // thread (1024 frames, 23.2 ms at 44.1 kHz) leave 17.6 ms, and one more the time to answer.
  // The page may ask for more where its blocks reach the worklet later.
  static constexpr std::uint64_t kLeadMs = 64;
  // How far past the frame it reported a worklet run's first sound is put: the audio thread goes
  // on playing while the first blocks are rendered and handed over, a whole device buffer (20 ms
  // at the page's latency hint) at a time in some browsers, and a block that arrives for a frame
  // already played is cut there. Till then the worklet plays silence, and the program's time
  // waits for the sound as the tone queue does. The page may ask for more where its reports and
  // blocks take longer on their way.
  static constexpr std::uint64_t kStartMs = 30;

  explicit SoundClock(int sampleRate, std::uint64_t leadMs = kLeadMs,
                      std::uint64_t startMs = kStartMs)
      : rate_(sampleRate), leadMs_(leadMs), startMs_(startMs) {}

  // Updates the clock; pageFrames is the page's time since program start in frames, rendered the
  // synthesiser's position, open whether what it rendered ends in a silence the worklet may play
  // on past (nothing queued after it). Returns the frames played, which never decreases.
  std::uint64_t update(std::uint64_t pageFrames, const WorkletReport& report,
                       std::uint64_t rendered, bool open = false);

  bool audible() const { return audible_; }
  std::uint64_t played() const { return played_; }
  // How far the synthesiser should have rendered: ahead by the lead while the worklet plays,
  // just up to the clock while nothing is heard.
  std::uint64_t renderTarget() const { return audible_ ? played_ + lead() : played_; }
  std::uint64_t lead() const { return static_cast<std::uint64_t>(rate_) * leadMs_ / 1000; }
  std::uint64_t startMargin() const { return static_cast<std::uint64_t>(rate_) * startMs_ / 1000; }
  // Whether the last update began a worklet run (a new one, or the same again after the worklet
  // ran past what was rendered for it): the margin before its first frame is then silence still
  // to hand over.
  bool began() const { return began_; }
  // Whether what is rendered ahead of the worklet has run down to a quarter of the lead, so that
  // it must be topped up now rather than at the program's next wait. One burst of the audio
  // thread (Chromium plays some 20 ms at a time, WebKit 23 ms) leaves more than that, and a
  // quarter still outlasts the few steps a program queuing tones takes to its next wait; while
  // nothing is heard there is no lead to keep.
  bool runningShort(std::uint64_t rendered) const {
    return !audible_ || rendered < played_ + lead() / 4;
  }
  // The worklet's frame number of a synthesiser frame (only while audible).
  std::uint64_t workletFrame(std::uint64_t synthFrame) const {
    return synthFrame - audioBase_ + workletBase_;
  }
  std::uint32_t generation() const { return generation_; }
  // Where the present worklet run began: its frame workletBase() plays the synthesiser's
  // audioBase() (only while audible).
  std::uint64_t workletBase() const { return workletBase_; }
  std::uint64_t audioBase() const { return audioBase_; }

 private:
  int rate_;
  std::uint64_t leadMs_;
  std::uint64_t startMs_;
  bool audible_ = false;
  bool began_ = false;
  std::uint64_t played_ = 0;
  // Page clock: played = pageBase_ + (pageFrames - pageStart_).
  std::uint64_t pageBase_ = 0;
  std::uint64_t pageStart_ = 0;
  // Worklet clock: played = audioBase_ + (frames - workletBase_), not moving before workletBase_.
  std::uint32_t generation_ = 0;
  std::uint64_t audioBase_ = 0;
  std::uint64_t workletBase_ = 0;
};

}  // namespace tonalvia::web
