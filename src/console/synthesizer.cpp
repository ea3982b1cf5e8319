#include "console/synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonalvia {

namespace {

__extension__ typedef unsigned __int128 Wide;

// The PC timer's input clock: a tone unit is 2048 of its counts (65536 per tick, 32 units per
// tick). 2048 / 1193180 reduces to 512 / 298295.
constexpr std::uint64_t kUnitNumerator = 512;
constexpr std::uint64_t kUnitDenominator = 298295;
// The speaker's divisor counts down from this clock (1193182 as the tone operation divides;
// the tiny difference to the tick clock's 1193180 is the hardware's own).
constexpr double kSpeakerClockHz = 1193182.0;
constexpr std::uint64_t kUnitsPerTick = 32;

double raisedCosine(double x) {
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

}  // namespace

Synthesizer::Synthesizer(ToneQueue& queue, int sampleRate) : queue_(queue), rate_(sampleRate) {
  // 4 ms: long enough that switching on or off makes no click, short against the shortest tone
  // a person notices as a tone.
  rampSamples_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(sampleRate) / 250);
  fadeSamples_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(sampleRate) / 1000);
  // The upper partials fade out between 18 and 22 kHz (or just below the Nyquist frequency of a
  // slower device), so that retuning never switches a partial on or off abruptly.
  const double nyquist = 0.5 * sampleRate;
  taperToHz_ = std::min(22000.0, 0.995 * nyquist);
  taperFromHz_ = taperToHz_ - std::min(4000.0, 0.2 * taperToHz_);
}

std::uint64_t Synthesizer::position() const {
  return pos_;
}
int Synthesizer::sampleRate() const {
  return rate_;
}

std::uint64_t Synthesizer::sampleAtUnit(std::uint64_t unit) const {
  return static_cast<std::uint64_t>(static_cast<Wide>(unit) * static_cast<Wide>(rate_) *
                                    kUnitNumerator / kUnitDenominator);
}

std::uint64_t Synthesizer::unitAtOrAfterSample(std::uint64_t sample) const {
  const Wide den = static_cast<Wide>(rate_) * kUnitNumerator;
  return static_cast<std::uint64_t>((static_cast<Wide>(sample) * kUnitDenominator + den - 1) / den);
}

bool Synthesizer::audible(std::uint32_t divisor) const {
  // A frequency at or above the Nyquist frequency cannot be sampled: it stays silent rather than
  // fold back into the audible range.
  return divisor > 0 && kSpeakerClockHz / divisor < 0.5 * rate_;
}

void Synthesizer::observe() {
  if (silenced_) return;
  if (queue_.silenced()) {
    beginSilence();
    return;
  }
  const std::uint64_t cut = queue_.cutMark();
  const std::uint64_t pushed = queue_.pushed();
  for (; known_ < pushed; ++known_) {
    const Tone t = queue_.tone(known_);
    // Back to back after the tone before it; into an idle queue at the next grid point.
    const std::uint64_t start =
        known_ > head_ ? placed(known_ - 1).endUnit : unitAtOrAfterSample(pos_);
    placed(known_) = {start, start + t.units, t.divisor, t.units};
  }
  if (cut > cutSeen_) {
    cutSeen_ = cut;
    if (cut > head_) {
      // Switching off takes effect at a clock tick, as the tick interrupt services the queue: the
      // next one at least a millisecond away, so that the sound can still fall smoothly.
      const std::uint64_t tickUnit =
          (unitAtOrAfterSample(pos_ + fadeSamples_) + kUnitsPerTick - 1) / kUnitsPerTick *
          kUnitsPerTick;
      for (std::uint64_t i = head_; i < cut; ++i) {
        Placed& p = placed(i);
        p.startUnit = std::min(p.startUnit, tickUnit);
        p.endUnit = std::min(p.endUnit, tickUnit);
      }
      // Tones queued after the cut are not cut: they follow the shortened ones without a gap.
      for (std::uint64_t i = cut; i < known_; ++i) {
        Placed& p = placed(i);
        p.startUnit = placed(i - 1).endUnit;
        p.endUnit = p.startUnit + p.units;
      }
    }
  }
}

void Synthesizer::beginSilence() {
  silenced_ = true;
  const double gain = envelopeAt(pos_);
  if (gain > 0) {
    setEnvelope(pos_, pos_ + fadeSamples_, gain, 0);
  } else {
    setEnvelope(pos_, pos_, 0, 0);
  }
  head_ = known_ = queue_.pushed();
  queue_.finishedUpTo(head_);
}

void Synthesizer::retireFinished() {
  bool retired = false;
  while (head_ < known_ && pos_ >= sampleAtUnit(placed(head_).endUnit)) {
    ++head_;
    retired = true;
  }
  if (retired) {
    queue_.finishedUpTo(head_);
    observe();
  }
}

std::uint64_t Synthesizer::soundEnd() {
  // The end of the run of audible tones that begins with the playing one: where the sound falls
  // into silence unless more tones arrive.
  std::uint64_t i = head_;
  std::uint64_t endUnit = placed(i).endUnit;
  for (++i; i < known_; ++i) {
    const Placed& p = placed(i);
    if (p.startUnit != endUnit || !audible(p.divisor)) break;
    endUnit = p.endUnit;
  }
  return sampleAtUnit(endUnit);
}

void Synthesizer::setEnvelope(std::uint64_t from, std::uint64_t to, double gainFrom,
                              double gainTo) {
  envFrom_ = from;
  envTo_ = to;
  envGainFrom_ = gainFrom;
  envGainTo_ = gainTo;
}

double Synthesizer::envelopeAt(std::uint64_t sample) const {
  if (sample >= envTo_) return envGainTo_;
  if (sample <= envFrom_) return envGainFrom_;
  const double x = static_cast<double>(sample - envFrom_) / static_cast<double>(envTo_ - envFrom_);
  return envGainFrom_ + (envGainTo_ - envGainFrom_) * raisedCosine(x);
}

std::uint64_t Synthesizer::planEnvelope(std::uint64_t end) {
  // Called where a run of samples of an audible tone begins; returns the sample at which the plan
  // must be looked at again. The gain never jumps: every new ramp starts from the gain reached.
  const double gain = envelopeAt(pos_);
  auto riseLength = [&](std::uint64_t from) {
    return std::clamp<std::uint64_t>((end - from) / 2, 1, rampSamples_);
  };
  if (envGainTo_ == 0) {
    if (pos_ >= envTo_) {
      // Sound starts from silence.
      setEnvelope(pos_, pos_ + riseLength(pos_), 0, 1);
      attackFrom_ = pos_;
    } else if (end > envTo_) {
      // Falling silent, but more tones arrived in time: rise again from where the fall got to.
      setEnvelope(pos_, pos_ + riseLength(pos_), gain, 1);
      attackFrom_ = pos_;
    } else if (end < envTo_) {
      setEnvelope(pos_, end, gain, 0);
      return end;
    } else {
      return end;
    }
  }
  // Rising or steady: fall so that the gain reaches zero exactly where the last tone ends, over
  // the ramp length, or over half of a tone too short for two whole ramps.
  const std::uint64_t fall = std::clamp<std::uint64_t>((end - attackFrom_) / 2, 1, rampSamples_);
  if (pos_ + fall >= end) {
    setEnvelope(pos_, end, gain, 0);
    return end;
  }
  return end - fall;
}

void Synthesizer::tune(std::uint32_t divisor) {
  if (divisor == tunedDivisor_) return;
  tunedDivisor_ = divisor;
  const double hz = kSpeakerClockHz / divisor;
  increment_ = hz / rate_;
  // Fourier series of a square wave of amplitude A: (4/pi) A sum sin(k t) / k over odd k. The
  // fundamental keeps its exact level whenever it can be sampled at all; the partials above it
  // fade out before the Nyquist frequency.
  const double base = 4.0 / std::numbers::pi * kSquareAmplitude;
  amplitude_[0] = base;
  int n = 1;
  for (int k = 3; n < kMaxPartials; k += 2) {
    const double partialHz = k * hz;
    if (partialHz >= taperToHz_) break;
    double taper = 1;
    if (partialHz > taperFromHz_) {
      taper = 1 - raisedCosine((partialHz - taperFromHz_) / (taperToHz_ - taperFromHz_));
    }
    amplitude_[n++] = base / k * taper;
  }
  partials_ = n;
}

void Synthesizer::oscillate(float* out, std::size_t count) {
  // Eight samples side by side, in four pairs held in registers: the partial recurrence of one
  // sample is a serial chain, and eight independent chains keep the arithmetic units busy.
  typedef double Pair __attribute__((vector_size(16)));
  constexpr std::size_t kBlock = 8;
  const double* amp = amplitude_.data();
  const int partials = partials_;
  while (count > 0) {
    const std::size_t m = std::min(count, kBlock);
    double first[kBlock] = {};
    for (std::size_t j = 0; j < m; ++j) {
      first[j] = std::sin(2 * std::numbers::pi * phase_);
      phase_ += increment_;
      if (phase_ >= 1) phase_ -= 1;
    }
    // sin((k+2)t) = 2 cos(2t) sin(k t) - sin((k-2)t), started from sin(-t) = -sin(t), with
    // 2 cos(2t) = 2 - 4 sin(t)^2.
    Pair c0{first[0], first[1]}, c1{first[2], first[3]}, c2{first[4], first[5]},
        c3{first[6], first[7]};
    const Pair t0 = 2 - 4 * c0 * c0, t1 = 2 - 4 * c1 * c1, t2 = 2 - 4 * c2 * c2,
               t3 = 2 - 4 * c3 * c3;
    Pair p0 = -c0, p1 = -c1, p2 = -c2, p3 = -c3;
    Pair s0 = amp[0] * c0, s1 = amp[0] * c1, s2 = amp[0] * c2, s3 = amp[0] * c3;
    for (int k = 1; k < partials; ++k) {
      const double a = amp[k];
      const Pair n0 = t0 * c0 - p0, n1 = t1 * c1 - p1, n2 = t2 * c2 - p2, n3 = t3 * c3 - p3;
      p0 = c0;
      p1 = c1;
      p2 = c2;
      p3 = c3;
      c0 = n0;
      c1 = n1;
      c2 = n2;
      c3 = n3;
      s0 += a * n0;
      s1 += a * n1;
      s2 += a * n2;
      s3 += a * n3;
    }
    const double sums[kBlock] = {s0[0], s0[1], s1[0], s1[1], s2[0], s2[1], s3[0], s3[1]};
    for (std::size_t j = 0; j < m; ++j) out[j] = static_cast<float>(sums[j]);
    out += m;
    count -= m;
  }
}

void Synthesizer::emitSilence(float* out, std::size_t count) {
  if (out) std::fill(out, out + count, 0.0f);
  pos_ += count;
}

void Synthesizer::emitSound(float* out, std::size_t count) {
  if (out) {
    oscillate(out, count);
    for (std::size_t j = 0; j < count && pos_ + j < envTo_; ++j) {
      out[j] = static_cast<float>(out[j] * envelopeAt(pos_ + j));
    }
    if (envGainTo_ == 0) {
      for (std::size_t j = envTo_ > pos_ ? envTo_ - pos_ : 0; j < count; ++j) out[j] = 0;
    }
  } else {
    phase_ = std::fmod(phase_ + increment_ * static_cast<double>(count), 1.0);
  }
  pos_ += count;
}

void Synthesizer::render(float* out, std::size_t frames) {
  observe();
  std::size_t done = 0;
  while (done < frames) {
    float* dst = out ? out + done : nullptr;
    const std::size_t left = frames - done;
    retireFinished();
    if (silenced_) {
      // The program ended: the sound fades within a millisecond and nothing sounds again.
      const std::size_t n = pos_ < envTo_ ? std::min<std::uint64_t>(left, envTo_ - pos_) : left;
      if (pos_ < envTo_ && tunedDivisor_ != 0) {
        emitSound(dst, n);
      } else {
        emitSilence(dst, n);
      }
      done += n;
      continue;
    }
    if (head_ == known_) {
      emitSilence(dst, left);
      done += left;
      break;
    }
    const Placed& tone = placed(head_);
    const std::uint64_t start = sampleAtUnit(tone.startUnit);
    const std::uint64_t end = sampleAtUnit(tone.endUnit);
    std::uint64_t until = end;
    if (pos_ < start) {
      until = start;  // waiting for the grid point where an idle queue's tone begins
    } else if (audible(tone.divisor)) {
      tune(tone.divisor);
      until = std::min(until, planEnvelope(soundEnd()));
      const std::size_t n = std::min<std::uint64_t>(left, until - pos_);
      emitSound(dst, n);
      done += n;
      continue;
    }
    const std::size_t n = std::min<std::uint64_t>(left, until - pos_);
    emitSilence(dst, n);
    done += n;
  }
  retireFinished();
}

}  // namespace tonalvia
