/*
 * Keeps enough of the synthesiser's past to render heard sound again. Live rendering passes
 * through here: the synthesiser's state is copied now and then, and the frames at which tones,
 * cuts and the end were taken in are recorded. A later request names worklet frames, which the
 * mappings turn into synthesiser frames; a second synthesiser with its own queue then starts from
 * an earlier copy and is fed the same records at the same frames. Record numbers count from the
 * beginning, so they stay valid when records_ loses its front.
 */
#include "host/web/sound_log.h"

#include <algorithm>
#include <limits>

namespace tonalvia::web {
namespace {

// A record's word of counts: the tones taken in (low 32 bits), whether a cut was, how many of
// those tones came after it, and whether the program's end was taken in.
constexpr std::uint64_t kCut = std::uint64_t{1} << 32;
// The tones after the cut take bits 40 to 47, just below kSilenced.
constexpr int kCutBackShift = 40;
constexpr std::uint64_t kSilenced = std::uint64_t{1} << 48;
// The longest piece rendered at once while rendering again towards a frame.
constexpr std::size_t kScratchFrames = 4096;

std::uint64_t toneWord(Tone t) {
  return t.divisor | (std::uint64_t{t.units} << 32);
}

Tone toneOf(std::uint64_t word) {
  return {static_cast<std::uint32_t>(word), static_cast<std::uint32_t>(word >> 32)};
}

}  // namespace

SoundLog::SoundLog(int sampleRate, std::uint64_t keepFrames)
    : rate_(sampleRate), keep_(keepFrames) {}

SoundLog::~SoundLog() = default;

void SoundLog::render(Synthesizer& synth, const ToneQueue& queue, float* out, std::size_t frames) {
  const std::uint64_t pos = synth.position();
  // The cut mark before the count, as the synthesiser reads them.
  const std::uint64_t cut = queue.cutMark();
  const std::uint64_t pushed = queue.pushed();
  const bool silenced = queue.silenced();
  const bool heard = out != nullptr;
  if (heard) {
    const bool goesOn = lastHeard_ && !runs_.empty() && runs_.back().to == pos;
    if (!goesOn) {
      // The copy is taken before this call's record is added and before anything is rendered, so a
      // replay from it applies that record first.
      checkpoint(synth, true);
      runs_.push_back({pos, pos});
    } else if (pos - checkpoints_.back().state.pos >= static_cast<std::uint64_t>(rate_)) {
      // Further copies inside a long run, at least a second apart, limit how much a replay must
      // render on its way to a frame.
      checkpoint(synth, false);
    }
    if (pushed != seenPushed_ || cut != seenCut_ || silenced != seenSilenced_) {
      // With 10 tones seen, 14 pushed and the cut mark at 12, the record says 4 tones, 2 of them
      // after the cut.
      std::uint64_t counts = pushed - seenPushed_;
      if (cut != seenCut_) counts |= kCut | ((pushed - cut) << kCutBackShift);
      if (silenced) counts |= kSilenced;
      records_.push_back(pos);
      records_.push_back(counts);
      for (std::uint64_t n = seenPushed_; n < pushed; ++n)
        records_.push_back(toneWord(queue.tone(n)));
    }
  }
  // Updated for unheard calls too, so the next heard call records only what arrived since this
  // one.
  seenPushed_ = pushed;
  seenCut_ = cut;
  seenSilenced_ = silenced;
  lastHeard_ = heard;
  synth.render(out, frames);
  if (heard) {
    runs_.back().to += frames;
    heard_ += frames;
    trim();
  }
}

void SoundLog::checkpoint(const Synthesizer& synth, bool runStart) {
  checkpoints_.push_back({synth.state(), recordBase_ + records_.size(), runStart});
}

void SoundLog::trim() {
  // Whole stretches between two copies go, while what stays holds the frames to keep.
  bool dropped = false;
  // The oldest copy stands where the front run begins, and the last copy is never dropped. With
  // keep_ at 100000, heard_ at 150000 and stretches of 44100, the first goes and leaves 105900;
  // the second would leave 61800, so it stays.
  while (checkpoints_.size() > 1) {
    const Checkpoint& next = checkpoints_[1];
    Run& run = runs_.front();
    const std::uint64_t lost = next.runStart ? run.to - run.from : next.state.pos - run.from;
    if (heard_ - lost < keep_) break;
    heard_ -= lost;
    if (next.runStart)
      runs_.pop_front();
    else
      run.from = next.state.pos;
    checkpoints_.pop_front();
    dropped = true;
  }
  if (!dropped) return;
  // Replays start from a copy, so records before the oldest one left are no longer needed.
  const std::uint64_t first = checkpoints_.front().record;
  records_.erase(records_.begin(),
                 records_.begin() + static_cast<std::ptrdiff_t>(first - recordBase_));
  recordBase_ = first;
  // A generation whose frames all lie before what is kept plays nothing kept.
  while (mappings_.size() > 1 && mappings_[1].synthFrame <= runs_.front().from)
    mappings_.pop_front();
}

void SoundLog::mapped(std::uint32_t generation, std::uint64_t workletFrame,
                      std::uint64_t synthFrame) {
  // Repeating the latest mapping adds nothing. Within a generation, calls must come in order of
  // worklet frame, because renderAgain ends each mapping where the next begins.
  if (!mappings_.empty()) {
    const Mapping& last = mappings_.back();
    if (last.generation == generation && last.workletFrame == workletFrame &&
        last.synthFrame == synthFrame)
      return;
  }
  mappings_.push_back({generation, workletFrame, synthFrame});
}

bool SoundLog::knows(std::uint32_t generation) const {
  return std::any_of(mappings_.begin(), mappings_.end(),
                     [&](const Mapping& m) { return m.generation == generation; });
}

void SoundLog::renderAgain(std::uint32_t generation, std::uint64_t workletFrame, float* out,
                           std::size_t n) {
  // Frames that no mapping or kept run covers stay silent.
  std::fill(out, out + n, 0.0f);
  const std::uint64_t end = workletFrame + n;
  // The generation's mappings in order; each holds until the next one's frame.
  for (std::size_t i = 0; i < mappings_.size(); ++i) {
    const Mapping& m = mappings_[i];
    if (m.generation != generation) continue;
    std::uint64_t until = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t j = i + 1; j < mappings_.size(); ++j) {
      if (mappings_[j].generation == generation) {
        until = mappings_[j].workletFrame;
        break;
      }
    }
    const std::uint64_t from = std::max(workletFrame, m.workletFrame);
    const std::uint64_t to = std::min(end, until);
    if (from >= to) continue;
    // If worklet frame 1000 plays synthesiser frame 5000, a request for 500 frames from 900 covers
    // synthesiser frames 5000 to 5400. A run that begins at 5200 then fills 200 frames from out +
    // 300.
    const std::uint64_t synthFrom = from - m.workletFrame + m.synthFrame;
    const std::uint64_t synthTo = to - m.workletFrame + m.synthFrame;
    for (const Run& run : runs_) {
      const std::uint64_t a = std::max(synthFrom, run.from);
      const std::uint64_t b = std::min(synthTo, run.to);
      if (a >= b) continue;
      replay(a, a == run.from, out + (a - synthFrom + (from - workletFrame)),
             static_cast<std::size_t>(b - a));
    }
  }
}

void SoundLog::replay(std::uint64_t from, bool runStart, float* out, std::size_t n) {
  // Going on where the last stretch ended, within a run; anywhere else from the latest copy.
  const bool goesOn =
      replaySynth_ && !runStart && replaySynth_->position() == from && replayRecord_ >= recordBase_;
  // Going on also needs the next record to be still there: once trim has erased it, replayRecord_
  // lies below recordBase_ and the offset into records_ would wrap around.
  if (!goesOn) {
    auto after =
        std::upper_bound(checkpoints_.begin(), checkpoints_.end(), from,
                         [](std::uint64_t f, const Checkpoint& c) { return f < c.state.pos; });
    if (after == checkpoints_.begin()) return;  // dropped
    const Checkpoint& c = *(after - 1);
    // The old synthesiser goes first because it was built on the queue that the next line
    // replaces.
    replaySynth_.reset();
    replayQueue_ = std::make_unique<ToneQueue>(c.state.head);
    replaySynth_ = std::make_unique<Synthesizer>(*replayQueue_, rate_, c.state);
    replayRecord_ = c.record;
    replayTo(from, nullptr);
  }
  replayTo(from + n, out);
}

void SoundLog::replayTo(std::uint64_t end, float* out) {
  // Frames on the way to a stretch are rendered too (a frame rendered without output would take
  // another path), into a scratch buffer.
  std::vector<float> scratch;
  if (!out) scratch.resize(kScratchFrames);
  std::uint64_t pos = replaySynth_->position();
  while (pos < end) {
    const std::uint64_t records = recordBase_ + records_.size();
    while (replayRecord_ < records && records_[replayRecord_ - recordBase_] <= pos) applyStep();
    // Rendering stops at each record so that its tones enter at the frame where they first did:
    // from 1000 to 5000 with a record at 1800, it renders 800 frames, applies the record, then
    // renders 3200. A record exactly at the end waits for the next call.
    const std::uint64_t next =
        replayRecord_ < records ? records_[replayRecord_ - recordBase_] : end;
    std::size_t m = static_cast<std::size_t>(std::min(end, next) - pos);
    if (!out) m = std::min(m, kScratchFrames);
    replaySynth_->render(out ? out : scratch.data(), m);
    if (out) out += m;
    pos += m;
  }
}

void SoundLog::applyStep() {
  std::size_t at = static_cast<std::size_t>(replayRecord_ - recordBase_);
  const std::uint64_t counts = records_[at + 1];
  const auto tones = static_cast<std::uint32_t>(counts);
  const std::uint32_t cutAt =
      (counts & kCut) ? tones - static_cast<std::uint32_t>((counts >> kCutBackShift) & 0xFF) : ~0u;
  at += 2;
  // The loop runs one step past the last tone so that a cut with no tones after it is applied too.
  // For 4 tones with 2 after the cut, cutAt is 2 and the cut falls between the second and third.
  for (std::uint32_t k = 0; k <= tones; ++k) {
    if (k == cutAt) replayQueue_->cutAtNextTick();
    if (k < tones) replayQueue_->push(toneOf(records_[at + k]));
  }
  if (counts & kSilenced) replayQueue_->silence();
  replayRecord_ += 2 + tones;
}

// Counts the stored elements only, without spare capacity or the replay's own synthesiser and
// queue.
std::size_t SoundLog::bytes() const {
  return records_.size() * sizeof(std::uint64_t) + checkpoints_.size() * sizeof(Checkpoint) +
         runs_.size() * sizeof(Run) + mappings_.size() * sizeof(Mapping);
}

}  // namespace tonalvia::web
