/*
 * Moves the virtual clock and, where tones are played, has the synthesiser catch up with it,
 * handing the samples on only while recording.
 */
#include "media/virtual_host.h"

namespace tonalvia::media {
namespace {

// Samples rendered per call while recording: long delays are rendered in pieces of this size.
constexpr std::size_t kChunk = 4096;

}  // namespace

void VirtualHost::attach(const Attachment& pc) {
  pc_ = &pc;
  if (tones_ == Tones::Played) synth_ = std::make_unique<Synthesizer>(pc.tones, kSampleRate);
}

void VirtualHost::waitForToneSlot() {
  if (tones_ == Tones::EndAtOnce) {
    if (pc_) pc_->tones.finishedUpTo(pc_->tones.pushed());
    return;
  }
  // Standing exactly on a grid point still moves on a whole unit, so the clock advances on every
  // call.
  advanceTo((now_ / kTimePerToneUnit + 1) * kTimePerToneUnit);
}

void VirtualHost::moveTo(Time t) {
  now_ = t;
  if (!synth_) return;
  // Counted from time zero, not from the last move, so rounding never adds up.
  const std::uint64_t target = samplesBefore(now_, kSampleRate);
  const std::uint64_t have = synth_->position();
  if (target <= have) return;
  std::uint64_t n = target - have;
  if (!recording()) {
    synth_->render(nullptr, static_cast<std::size_t>(n));
    return;
  }
  buffer_.resize(kChunk);
  while (n > 0) {
    const std::size_t piece = n < kChunk ? static_cast<std::size_t>(n) : kChunk;
    synth_->render(buffer_.data(), piece);
    record(buffer_.data(), piece);
    n -= piece;
  }
  recorded();
}

}  // namespace tonalvia::media
