#include "media/synthesizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace tonalvia {

namespace {

// A tone unit lasts 2048 counts of the timer's clock (65536 per tick, 32 units per tick):
// 2048 / 1193180 s, which reduces to 512 / 298295 s.
constexpr std::uint64_t kUnitGcd = std::gcd(kTimerCountsPerTick / kToneUnitsPerTick, kTimerClockHz);
constexpr std::uint64_t kUnitNumerator = kTimerCountsPerTick / kToneUnitsPerTick / kUnitGcd;
constexpr std::uint64_t kUnitDenominator = kTimerClockHz / kUnitGcd;
static_assert(kUnitNumerator == 512 && kUnitDenominator == 298295);
constexpr std::uint64_t kUnitsPerTick = kToneUnitsPerTick;
constexpr double kSpeakerHz = kSpeakerClockHz;

double raisedCosine(double x) {
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

// Two doubles side by side: the oscillator works on eight samples at once, in four such pairs.
typedef double Pair __attribute__((vector_size(16)));

// sin(k t) of the odd partials k = 1, 3, 5, ... of eight samples side by side, in four pairs held
// in registers: the recurrence of one sample is a serial chain, and eight independent chains keep
// the arithmetic units busy. sin((k+2)t) = 2 cos(2t) sin(k t) - sin((k-2)t), started from
// sin(-t) = -sin(t), with 2 cos(2t) = 2 - 4 sin(t)^2.
struct OddPartials {
  Pair c0, c1, c2, c3;  // sin(k t): the current partial
  Pair p0, p1, p2, p3;  // sin((k-2) t)
  Pair t0, t1, t2, t3;  // 2 cos(2t)

  // From the eight samples' sin(t).
  explicit OddPartials(const double (&first)[8])
      : c0{first[0], first[1]},
        c1{first[2], first[3]},
        c2{first[4], first[5]},
        c3{first[6], first[7]},
        p0(-c0),
        p1(-c1),
        p2(-c2),
        p3(-c3),
        t0(2 - 4 * c0 * c0),
        t1(2 - 4 * c1 * c1),
        t2(2 - 4 * c2 * c2),
        t3(2 - 4 * c3 * c3) {}

  // On to partial k + 2.
  [[gnu::always_inline]] void next() {
    const Pair n0 = t0 * c0 - p0, n1 = t1 * c1 - p1, n2 = t2 * c2 - p2, n3 = t3 * c3 - p3;
    p0 = c0;
    p1 = c1;
    p2 = c2;
    p3 = c3;
    c0 = n0;
    c1 = n1;
    c2 = n2;
    c3 = n3;
  }

  // The sums of the eight samples, with the current partial weighed by a added.
  [[gnu::always_inline]] void addTo(double a, Pair& s0, Pair& s1, Pair& s2, Pair& s3) const {
    s0 += a * c0;
    s1 += a * c1;
    s2 += a * c2;
    s3 += a * c3;
  }
};

// The share of a partial's amplitude left at u (0 to 1) of the way through the taper: a quintic
// smoothstep, whose first and second derivatives vanish at both ends, so that a partial gliding
// into or out of the taper changes its level smoothly. A polynomial, because during a glide the
// taper is weighed anew at every sample for each of up to about 50 partials.
template <class T>
T taperShape(T u) {
  return 1 - u * u * u * (10 + u * (6 * u - 15));
}

// The share of a glide's step that the increment has moved at x (0 to 1) of the glide: the
// frequency moves at a speed that rises and falls along a raised cosine, so that its first and
// second derivatives are continuous at both ends. Measured on the hearing test's sweep (steps of
// 337 Hz near 20 kHz), over 3 ms this leaves at most -104 dB of the tone more than 2 kHz below
// it, where a glide whose frequency follows a raised cosine leaves -91 dB and an instant step
// -39 dB.
double glideShape(double x) {
  return x - std::sin(2 * std::numbers::pi * x) / (2 * std::numbers::pi);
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
  // 3 ms: shorter glides spread more of the tone far below it (2 ms -93 dB, 1 ms -70 dB). Under
  // two tone units (3.4 ms), so that at most two glides overlap.
  glideSamples_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(sampleRate) * 3 / 1000);
  glideLeft_.resize(glideSamples_);
  for (std::uint64_t i = 0; i < glideSamples_; ++i) {
    glideLeft_[i] = 1 - glideShape(static_cast<double>(i) / static_cast<double>(glideSamples_));
  }
  const double base = 4.0 / std::numbers::pi * kSquareAmplitude;
  for (int n = 0; n < kMaxPartials; ++n) untapered_[n] = base / (2 * n + 1);
}

Synthesizer::Synthesizer(ToneQueue& queue, int sampleRate, Time from)
    : Synthesizer(queue, sampleRate) {
  s_.pos = samplesBefore(from, sampleRate);
  // Every tone queued so far has finished; a cut among them has nothing left to cut.
  s_.cutSeen = queue.cutMark();
  s_.head = s_.known = queue.pushed();
}

Synthesizer::Synthesizer(ToneQueue& queue, int sampleRate, const State& from)
    : Synthesizer(queue, sampleRate) {
  s_ = from;
  if (s_.tunedDivisor != 0) shape();
  for (std::uint64_t i = s_.head; i < s_.known; ++i)
    queue.push({placed(i).divisor, placed(i).units});
}

std::uint64_t Synthesizer::position() const {
  return s_.pos;
}
int Synthesizer::sampleRate() const {
  return rate_;
}

std::uint64_t Synthesizer::settledUntil() const {
  if (s_.silenced || queue_.silenced() || queue_.cutMark() > s_.cutSeen)
    return std::numeric_limits<std::uint64_t>::max();
  // The last queued tone as rendering would place it: those not yet taken in follow back to
  // back, or start at the next grid point of an idle queue, as observe() places them.
  const std::uint64_t pushed = queue_.pushed();
  if (s_.head == pushed) return s_.pos;
  std::uint64_t endUnit = 0;
  std::uint32_t divisor = 0;
  if (s_.known > s_.head) {
    const Placed& last = s_.placed[(s_.known - 1) % ToneQueue::kCapacity];
    endUnit = last.endUnit;
    divisor = last.divisor;
  } else {
    endUnit = unitAtOrAfterSample(s_.pos);
  }
  for (std::uint64_t n = s_.known; n < pushed; ++n) {
    const Tone t = queue_.tone(n);
    endUnit += t.units;
    divisor = t.divisor;
  }
  const std::uint64_t end = sampleAtUnit(endUnit);
  const std::uint64_t settled = audible(divisor) && end > rampSamples_ ? end - rampSamples_ : end;
  return std::max(settled, s_.pos);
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
  return divisor > 0 && kSpeakerHz / divisor < 0.5 * rate_;
}

void Synthesizer::observe() {
  if (s_.silenced) return;
  if (queue_.silenced()) {
    beginSilence();
    return;
  }
  const std::uint64_t cut = queue_.cutMark();
  const std::uint64_t pushed = queue_.pushed();
  for (; s_.known < pushed; ++s_.known) {
    const Tone t = queue_.tone(s_.known);
    // Back to back after the tone before it; into an idle queue at the next grid point.
    const std::uint64_t start =
        s_.known > s_.head ? placed(s_.known - 1).endUnit : unitAtOrAfterSample(s_.pos);
    placed(s_.known) = {start, start + t.units, t.divisor, t.units};
  }
  if (cut > s_.cutSeen) {
    s_.cutSeen = cut;
    if (cut > s_.head) {
      // Switching off takes effect at a clock tick, as the tick interrupt services the queue: the
      // next one at least a millisecond away, so that the sound can still fall smoothly.
      const std::uint64_t tickUnit =
          (unitAtOrAfterSample(s_.pos + fadeSamples_) + kUnitsPerTick - 1) / kUnitsPerTick *
          kUnitsPerTick;
      for (std::uint64_t i = s_.head; i < cut; ++i) {
        Placed& p = placed(i);
        p.startUnit = std::min(p.startUnit, tickUnit);
        p.endUnit = std::min(p.endUnit, tickUnit);
      }
      // Tones queued after the cut are not cut: they follow the shortened ones without a gap.
      for (std::uint64_t i = cut; i < s_.known; ++i) {
        Placed& p = placed(i);
        p.startUnit = placed(i - 1).endUnit;
        p.endUnit = p.startUnit + p.units;
      }
    }
  }
}

void Synthesizer::beginSilence() {
  s_.silenced = true;
  const double gain = envelopeAt(s_.pos);
  if (gain > 0) {
    setEnvelope(s_.pos, s_.pos + fadeSamples_, gain, 0);
  } else {
    setEnvelope(s_.pos, s_.pos, 0, 0);
  }
  s_.head = s_.known = queue_.pushed();
  queue_.finishedUpTo(s_.head);
}

void Synthesizer::retireFinished() {
  bool retired = false;
  while (s_.head < s_.known && s_.pos >= sampleAtUnit(placed(s_.head).endUnit)) {
    ++s_.head;
    retired = true;
  }
  if (retired) {
    queue_.finishedUpTo(s_.head);
    observe();
  }
}

std::uint64_t Synthesizer::soundEnd() {
  // The end of the run of audible tones that begins with the playing one: where the sound falls
  // into silence unless more tones arrive.
  std::uint64_t i = s_.head;
  std::uint64_t endUnit = placed(i).endUnit;
  for (++i; i < s_.known; ++i) {
    const Placed& p = placed(i);
    if (p.startUnit != endUnit || !audible(p.divisor)) break;
    endUnit = p.endUnit;
  }
  return sampleAtUnit(endUnit);
}

void Synthesizer::setEnvelope(std::uint64_t from, std::uint64_t to, double gainFrom,
                              double gainTo) {
  s_.envFrom = from;
  s_.envTo = to;
  s_.envGainFrom = gainFrom;
  s_.envGainTo = gainTo;
}

double Synthesizer::envelopeAt(std::uint64_t sample) const {
  if (sample >= s_.envTo) return s_.envGainTo;
  if (sample <= s_.envFrom) return s_.envGainFrom;
  const double x =
      static_cast<double>(sample - s_.envFrom) / static_cast<double>(s_.envTo - s_.envFrom);
  return s_.envGainFrom + (s_.envGainTo - s_.envGainFrom) * raisedCosine(x);
}

std::uint64_t Synthesizer::planEnvelope(std::uint64_t end) {
  // Called where a run of samples of an audible tone begins; returns the sample at which the plan
  // must be looked at again. The gain never jumps: every new ramp starts from the gain reached.
  const double gain = envelopeAt(s_.pos);
  auto riseLength = [&](std::uint64_t from) {
    return std::clamp<std::uint64_t>((end - from) / 2, 1, rampSamples_);
  };
  if (s_.envGainTo == 0) {
    if (s_.pos >= s_.envTo) {
      // Sound starts from silence.
      setEnvelope(s_.pos, s_.pos + riseLength(s_.pos), 0, 1);
      s_.attackFrom = s_.pos;
    } else if (end > s_.envTo) {
      // Falling silent, but more tones arrived in time: rise again from where the fall got to.
      setEnvelope(s_.pos, s_.pos + riseLength(s_.pos), gain, 1);
      s_.attackFrom = s_.pos;
    } else if (end < s_.envTo) {
      setEnvelope(s_.pos, end, gain, 0);
      return end;
    } else {
      return end;
    }
  }
  // Rising or steady: fall so that the gain reaches zero exactly where the last tone ends, over
  // the ramp length, or over half of a tone too short for two whole ramps.
  const std::uint64_t fall = std::clamp<std::uint64_t>((end - s_.attackFrom) / 2, 1, rampSamples_);
  if (s_.pos + fall >= end) {
    setEnvelope(s_.pos, end, gain, 0);
    return end;
  }
  return end - fall;
}

double Synthesizer::taper(double partial, double hz) const {
  // As oscillateGliding weighs it, operation for operation, so that a glide ends on exactly the
  // amplitudes of the tone it glides to.
  const double perHz = 1 / (taperToHz_ - taperFromHz_), offset = taperFromHz_ * perHz;
  return taperShape(std::clamp(partial * (hz * perHz) - offset, 0.0, 1.0));
}

void Synthesizer::tune(std::uint32_t divisor) {
  // Sound that starts from silence starts at its own frequency; only a change while sound plays
  // glides.
  const bool sounding = envelopeAt(s_.pos) > 0;
  if (!sounding) s_.glideCount = 0;
  if (divisor == s_.tunedDivisor) return;
  const double increment = kSpeakerHz / divisor / rate_;
  if (sounding && s_.tunedDivisor != 0) {
    pruneGlides();
    if (s_.glideCount == kMaxGlides) {
      // Cannot happen: tone boundaries lie at least a tone unit apart, longer than half a glide.
      std::copy(s_.glides.begin() + 1, s_.glides.end(), s_.glides.begin());
      --s_.glideCount;
    }
    s_.glides[s_.glideCount++] = {s_.pos, increment - s_.increment};
    s_.glidesEnd = s_.pos + glideSamples_;
  }
  s_.tunedDivisor = divisor;
  s_.increment = increment;
  shape();
}

void Synthesizer::shape() {
  // Fourier series of a square wave of amplitude A: (4/pi) A sum sin(k t) / k over odd k. The
  // fundamental keeps its exact level whenever it can be sampled at all; the partials above it
  // fade out before the Nyquist frequency. The frequency comes from the increment, as during a
  // glide.
  const double hz = s_.increment * rate_;
  amplitude_[0] = untapered_[0];
  int n = 1;
  for (; n < kMaxPartials; ++n) {
    const double partial = 2 * n + 1;
    if (partial * hz >= taperToHz_) break;
    amplitude_[n] = untapered_[n] * taper(partial, hz);
  }
  partials_ = n;
}

double Synthesizer::incrementAt(std::uint64_t sample) const {
  double behind = 0;
  for (int i = 0; i < s_.glideCount; ++i) {
    const Glide& g = s_.glides[i];
    if (sample >= g.from + glideSamples_) continue;
    behind += g.step * glideLeft_[sample - g.from];
  }
  return s_.increment - behind;
}

void Synthesizer::pruneGlides() {
  int kept = 0;
  for (int i = 0; i < s_.glideCount; ++i) {
    if (s_.pos < s_.glides[i].from + glideSamples_) s_.glides[kept++] = s_.glides[i];
  }
  s_.glideCount = kept;
}

void Synthesizer::oscillate(float* out, std::size_t count) {
  if (s_.glideCount > 0 && s_.pos < s_.glidesEnd) {
    const std::size_t n = std::min<std::uint64_t>(count, s_.glidesEnd - s_.pos);
    oscillateGliding(out, n, s_.pos);
    out += n;
    count -= n;
  }
  // Eight samples at a time, as OddPartials steps them.
  constexpr std::size_t kBlock = 8;
  const double* amp = amplitude_.data();
  const int partials = partials_;
  while (count > 0) {
    const std::size_t m = std::min(count, kBlock);
    double first[kBlock] = {};
    for (std::size_t j = 0; j < m; ++j) {
      first[j] = std::sin(2 * std::numbers::pi * s_.phase);
      s_.phase += s_.increment;
      if (s_.phase >= 1) s_.phase -= 1;
    }
    OddPartials sines(first);
    Pair s0 = amp[0] * sines.c0, s1 = amp[0] * sines.c1, s2 = amp[0] * sines.c2,
         s3 = amp[0] * sines.c3;
    for (int k = 1; k < partials; ++k) {
      sines.next();
      sines.addTo(amp[k], s0, s1, s2, s3);
    }
    const double sums[kBlock] = {s0[0], s0[1], s1[0], s1[1], s2[0], s2[1], s3[0], s3[1]};
    for (std::size_t j = 0; j < m; ++j) out[j] = static_cast<float>(sums[j]);
    out += m;
    count -= m;
  }
}

void Synthesizer::oscillateGliding(float* out, std::size_t count, std::uint64_t sample) {
  // As oscillate, but every sample has its own increment, and the partials whose taper it
  // changes have their own amplitudes. Partials that no sample of a block tapers use the plain
  // amplitudes, which the taper leaves exactly as they are, so where a block begins never
  // changes a sample.
  constexpr std::size_t kBlock = 8;
  const double* flat = untapered_.data();
  const Pair zero{0, 0}, one{1, 1};
  while (count > 0) {
    const std::size_t m = std::min(count, kBlock);
    double first[kBlock] = {};
    double hz[kBlock];
    for (std::size_t j = 0; j < m; ++j) {
      first[j] = std::sin(2 * std::numbers::pi * s_.phase);
      const double increment = incrementAt(sample + j);
      hz[j] = increment * rate_;
      s_.phase += increment;
      if (s_.phase >= 1) s_.phase -= 1;
    }
    for (std::size_t j = m; j < kBlock; ++j) hz[j] = hz[m - 1];
    const double lowest = *std::min_element(hz, hz + kBlock);
    const double highest = *std::max_element(hz, hz + kBlock);
    // Partials 1 .. untaperedEnd-1 are below the taper for every sample of the block; from
    // partials on, above it for every sample.
    int untaperedEnd = 1;
    while (untaperedEnd < kMaxPartials && (2 * untaperedEnd + 1) * highest <= taperFromHz_) {
      ++untaperedEnd;
    }
    int partials = untaperedEnd;
    while (partials < kMaxPartials && (2 * partials + 1) * lowest < taperToHz_) ++partials;

    // Where partial k of a pair's samples lies in the taper: k * scaled - offset, as in taper().
    const double perHz = 1 / (taperToHz_ - taperFromHz_), offset = taperFromHz_ * perHz;
    const Pair h0 = Pair{hz[0], hz[1]} * perHz, h1 = Pair{hz[2], hz[3]} * perHz,
               h2 = Pair{hz[4], hz[5]} * perHz, h3 = Pair{hz[6], hz[7]} * perHz;
    OddPartials sines(first);
    Pair s0 = flat[0] * sines.c0, s1 = flat[0] * sines.c1, s2 = flat[0] * sines.c2,
         s3 = flat[0] * sines.c3;
    int k = 1;
    for (; k < untaperedEnd; ++k) {
      sines.next();
      sines.addTo(flat[k], s0, s1, s2, s3);
    }
    for (; k < partials; ++k) {
      sines.next();
      const double partial = 2 * k + 1, a = flat[k];
      auto weight = [&](Pair scaled) {
        Pair u = partial * scaled - offset;
        u = u < 0 ? zero : u;
        u = u > 1 ? one : u;
        return a * taperShape(u);
      };
      s0 += weight(h0) * sines.c0;
      s1 += weight(h1) * sines.c1;
      s2 += weight(h2) * sines.c2;
      s3 += weight(h3) * sines.c3;
    }
    const double sums[kBlock] = {s0[0], s0[1], s1[0], s1[1], s2[0], s2[1], s3[0], s3[1]};
    for (std::size_t j = 0; j < m; ++j) out[j] = static_cast<float>(sums[j]);
    out += m;
    count -= m;
    sample += m;
  }
}

void Synthesizer::emitSilence(float* out, std::size_t count) {
  if (out) std::fill(out, out + count, 0.0f);
  s_.pos += count;
}

void Synthesizer::emitSound(float* out, std::size_t count) {
  if (out) {
    oscillate(out, count);
    for (std::size_t j = 0; j < count && s_.pos + j < s_.envTo; ++j) {
      out[j] = static_cast<float>(out[j] * envelopeAt(s_.pos + j));
    }
    if (s_.envGainTo == 0) {
      for (std::size_t j = s_.envTo > s_.pos ? s_.envTo - s_.pos : 0; j < count; ++j) out[j] = 0;
    }
  } else {
    std::size_t j = 0;
    for (; j < count && s_.glideCount > 0 && s_.pos + j < s_.glidesEnd; ++j) {
      s_.phase += incrementAt(s_.pos + j);
      if (s_.phase >= 1) s_.phase -= 1;
    }
    s_.phase = std::fmod(s_.phase + s_.increment * static_cast<double>(count - j), 1.0);
  }
  s_.pos += count;
  pruneGlides();
}

void Synthesizer::render(float* out, std::size_t frames) {
  observe();
  std::size_t done = 0;
  while (done < frames) {
    float* dst = out ? out + done : nullptr;
    const std::size_t left = frames - done;
    retireFinished();
    if (s_.silenced) {
      // The program ended: the sound fades within a millisecond and nothing sounds again.
      const std::size_t n =
          s_.pos < s_.envTo ? std::min<std::uint64_t>(left, s_.envTo - s_.pos) : left;
      if (s_.pos < s_.envTo && s_.tunedDivisor != 0) {
        emitSound(dst, n);
      } else {
        emitSilence(dst, n);
      }
      done += n;
      continue;
    }
    if (s_.head == s_.known) {
      emitSilence(dst, left);
      done += left;
      break;
    }
    const Placed& tone = placed(s_.head);
    const std::uint64_t start = sampleAtUnit(tone.startUnit);
    const std::uint64_t end = sampleAtUnit(tone.endUnit);
    std::uint64_t until = end;
    if (s_.pos < start) {
      until = start;  // waiting for the grid point where an idle queue's tone begins
    } else if (audible(tone.divisor)) {
      tune(tone.divisor);
      until = std::min(until, planEnvelope(soundEnd()));
      const std::size_t n = std::min<std::uint64_t>(left, until - s_.pos);
      emitSound(dst, n);
      done += n;
      continue;
    }
    const std::size_t n = std::min<std::uint64_t>(left, until - s_.pos);
    emitSilence(dst, n);
    done += n;
  }
  retireFinished();
}

}  // namespace tonalvia
