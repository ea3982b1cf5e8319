#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/time.h"
#include "console/tone_queue.h"

namespace tonalvia {

// Turns the tone queue into samples: a band-limited, phase-continuous square wave of each tone's
// sounding frequency, silent at or above the Nyquist frequency, with a short raised-cosine ramp
// only where sound starts from or falls into silence, and a 3 ms glide where the frequency
// changes while sound plays. Tone lengths are counted in samples on the grid of tone units since
// program start (sample 0 = program start), so they never drift.
// One synthesiser serves both hosts: what the replay tool records is what the window plays.
class Synthesizer {
 public:
  Synthesizer(ToneQueue& queue, int sampleRate);
  // Takes over from another synthesiser while nothing sounds and no tone waits (a device at
  // another rate replaces one that was let go): the first sample it renders is the first to play
  // at or after `from`, and the next tone is placed on the same grid of tone units.
  Synthesizer(ToneQueue& queue, int sampleRate, Time from);

  // Everything rendering has changed since the start, for a host that renders again later what
  // it played (the browser's recording keeps a copy now and then, media needs none).
  struct State;
  const State& state() const { return s_; }
  // From a copy of another synthesiser's state: `queue` is new, made as ToneQueue(state.head), and
  // is given the tones the state had taken in and not finished. Fed the same tones at the same
  // samples, it renders from there exactly the samples the other one rendered.
  Synthesizer(ToneQueue& queue, int sampleRate, const State& from);

  // Render the next `frames` samples (mono float) into out, consuming tones as they finish.
  // out may be null: the queue is advanced exactly the same way, without computing samples.
  // Real-time safe: no locks, no allocation, no logging.
  void render(float* out, std::size_t frames);

  // Samples rendered since program start.
  std::uint64_t position() const;
  // How far the samples are settled by the tones queued so far, whatever the program queues
  // next: up to a ramp before the last queued tone ends where it sounds (after it the sound
  // falls silent, unless more tones follow in time), up to its end where it is silent. A host
  // that renders ahead of what is heard, while the program is still filling the queue, renders
  // no further than this, so that the program's next tones follow without a fall and a silence
  // it never meant. Without limit once the program switched the sound off or ended.
  std::uint64_t settledUntil() const;
  int sampleRate() const;

  // Amplitude A of the square wave (±A before band-limiting): its fundamental has the amplitude
  // 4/pi * A, the loudest sample any tone can produce, which stays below -6 dBFS.
  static constexpr double kSquareAmplitude = 0.35;
  // Odd partials up to this many; the lowest tone (37 Hz) needs about 300 below 22 kHz.
  static constexpr int kMaxPartials = 320;

 private:
  // A tone as the synthesiser placed it on the tone-unit grid.
  struct Placed {
    std::uint64_t startUnit = 0;
    std::uint64_t endUnit = 0;
    std::uint32_t divisor = 0;
    std::uint32_t units = 0;
  };

  // The amplitudes of the partials for the tuned increment.
  void shape();
  std::uint64_t sampleAtUnit(std::uint64_t unit) const;
  std::uint64_t unitAtOrAfterSample(std::uint64_t sample) const;
  Placed& placed(std::uint64_t number) { return s_.placed[number % ToneQueue::kCapacity]; }
  bool audible(std::uint32_t divisor) const;

  void observe();
  void retireFinished();
  void beginSilence();
  std::uint64_t soundEnd();
  std::uint64_t planEnvelope(std::uint64_t end);
  void setEnvelope(std::uint64_t from, std::uint64_t to, double gainFrom, double gainTo);
  double envelopeAt(std::uint64_t sample) const;
  void tune(std::uint32_t divisor);
  double taper(double partial, double hz) const;
  double incrementAt(std::uint64_t sample) const;
  void pruneGlides();
  void emitSilence(float* out, std::size_t count);
  void emitSound(float* out, std::size_t count);
  void oscillate(float* out, std::size_t count);
  void oscillateGliding(float* out, std::size_t count, std::uint64_t sample);

  // Glides: where the sounding frequency changes between two tones that follow each other while
  // sound plays, the increment moves from the old value to the new one along a smooth curve of
  // glideSamples_ samples that begins at the tone boundary. Glides that overlap (tones shorter
  // than a glide) add up, so the increment always ends at the playing tone's.
  struct Glide {
    std::uint64_t from = 0;
    double step = 0;  // new increment minus old
  };
  static constexpr int kMaxGlides = 3;

 public:
  // Everything rendering changes, in one place, so that a copy (state()) is the whole of it; the
  // rest follows from the rate and, for the amplitudes, from the tuned divisor.
  struct State {
    std::uint64_t pos = 0;  // samples rendered
    // Tones [head, known) are copied from the queue and placed on the grid; tones below head have
    // finished and their slots are free.
    std::uint64_t head = 0;
    std::uint64_t known = 0;
    std::uint64_t cutSeen = 0;
    std::array<Placed, ToneQueue::kCapacity> placed{};
    bool silenced = false;
    // Oscillator: one master phase in cycles, reduced to [0, 1) at every sample so that its
    // precision does not decay over a long run.
    double phase = 0;
    double increment = 0;  // cycles per sample of the tuned tone, once every glide has ended
    std::uint32_t tunedDivisor = 0;
    std::array<Glide, kMaxGlides> glides{};
    int glideCount = 0;
    std::uint64_t glidesEnd = 0;  // the first sample after every glide
    // Envelope: from sample envFrom to envTo the gain moves from envGainFrom to envGainTo along a
    // raised cosine, and stays at envGainTo after.
    std::uint64_t envFrom = 0;
    std::uint64_t envTo = 0;
    double envGainFrom = 0;
    double envGainTo = 0;
    std::uint64_t attackFrom = 0;  // where the latest rise began
  };

 private:
  ToneQueue& queue_;
  int rate_;
  State s_;

  // The amplitudes of the odd partials 1, 3, 5, ... of the tuned tone.
  int partials_ = 0;
  std::array<double, kMaxPartials> amplitude_{};
  std::array<double, kMaxPartials> untapered_{};  // (4/pi) A / k

  std::uint64_t glideSamples_;
  std::vector<double> glideLeft_;  // the share of a step still to go, sample by sample

  std::uint64_t rampSamples_;
  std::uint64_t fadeSamples_;

  double taperFromHz_;
  double taperToHz_;
};

}  // namespace tonalvia
