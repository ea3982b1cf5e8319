#pragma once
// (API fixed; the sound helper completes the implementation and may add private members.)
#include <cstddef>
#include <cstdint>

namespace tonalvia {

class ToneQueue;

// Turns the tone queue into samples: a band-limited, phase-continuous square wave of each tone's
// sounding frequency, silent at or above the Nyquist frequency, with a short raised-cosine ramp
// only where sound starts from or falls into silence. Tone lengths are counted in samples on the
// grid of tone units since program start (sample 0 = program start), so they never drift.
// One synthesiser serves both hosts: what the replay tool records is what the window plays.
class Synthesizer {
 public:
  Synthesizer(ToneQueue& queue, int sampleRate);

  // Render the next `frames` samples (mono float) into out, consuming tones as they finish.
  // out may be null: the queue is advanced exactly the same way, without computing samples.
  // Real-time safe: no locks, no allocation, no logging.
  void render(float* out, std::size_t frames);

  // Samples rendered since program start.
  std::uint64_t position() const;
  int sampleRate() const;
};

}  // namespace tonalvia
