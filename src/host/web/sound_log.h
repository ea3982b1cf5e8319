#pragma once
// What the browser's worklet played, kept small enough for a phone: not its samples but what the
// synthesiser took in while it rendered them (the tones as it took them from the queue, the cuts,
// the end), with a copy of its state now and then, and which of its frames each worklet
// generation played. The synthesiser is deterministic, so a recording renders them again, a
// stretch at a time, exactly as they were played.
//
// What the log relies on: the synthesiser's output does not depend on where one render call ends
// and the next begins, only on what it has taken in at each sample (it takes in at the start of
// each call). A frame rendered without output (`out` null: never heard) advances it along
// another path, so a stretch of heard frames is rendered again only from a copy taken within it.
//
// Ten minutes of a sweep (a tone every 1.7 ms) keep about 3 MB: 8 bytes a tone, 16 for each render
// call that took something in, a copy of the state (about 1 KB) each second of heard frames.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "console/tone_queue.h"
#include "media/synthesizer.h"

namespace tonalvia::web {

class SoundLog {
 public:
  // keepFrames: how many heard frames at least are kept, the oldest going first.
  SoundLog(int sampleRate, std::uint64_t keepFrames);
  ~SoundLog();
  SoundLog(const SoundLog&) = delete;
  SoundLog& operator=(const SoundLog&) = delete;

  // Renders the next `frames` of `synth`, which renders `queue`, into out (null: unheard), and
  // logs what it takes in on the way.
  void render(Synthesizer& synth, const ToneQueue& queue, float* out, std::size_t frames);

  // From its frame workletFrame on, the worklet's generation plays the synthesiser's frames from
  // synthFrame on, one for one.
  void mapped(std::uint32_t generation, std::uint64_t workletFrame, std::uint64_t synthFrame);
  bool knows(std::uint32_t generation) const;

  // The frames [workletFrame, workletFrame + n) of a generation as they were rendered; frames
  // before the generation was mapped, never rendered to be heard, or dropped are zero.
  void renderAgain(std::uint32_t generation, std::uint64_t workletFrame, float* out, std::size_t n);

  // What the log holds, in bytes (its benchmark and test).
  std::size_t bytes() const;

 private:
  struct Checkpoint {
    Synthesizer::State state;
    std::uint64_t record = 0;  // the number of the first record after it
    bool runStart = false;
  };
  struct Run {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
  };
  struct Mapping {
    std::uint32_t generation = 0;
    std::uint64_t workletFrame = 0;
    std::uint64_t synthFrame = 0;
  };

  void checkpoint(const Synthesizer& synth, bool runStart);
  void trim();
  // Renders again the synthesiser's frames [from, from + n), all within one heard run (runStart:
  // from is where it begins).
  void replay(std::uint64_t from, bool runStart, float* out, std::size_t n);
  void replayTo(std::uint64_t end, float* out);
  void applyStep();

  int rate_;
  std::uint64_t keep_;
  // Records: per render call that took something in, its sample and a word of counts, then one
  // word per tone taken in. Numbered from recordBase_.
  std::deque<std::uint64_t> records_;
  std::uint64_t recordBase_ = 0;
  std::deque<Checkpoint> checkpoints_;
  std::deque<Run> runs_;
  std::deque<Mapping> mappings_;
  std::uint64_t heard_ = 0;  // heard frames in runs_
  bool lastHeard_ = false;
  std::uint64_t seenPushed_ = 0;
  std::uint64_t seenCut_ = 0;
  bool seenSilenced_ = false;

  // The synthesiser rendering again, and the next record it takes in.
  std::unique_ptr<ToneQueue> replayQueue_;
  std::unique_ptr<Synthesizer> replaySynth_;
  std::uint64_t replayRecord_ = 0;
};

}  // namespace tonalvia::web
