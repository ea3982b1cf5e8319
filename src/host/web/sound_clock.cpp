#include "host/web/sound_clock.h"

#include <algorithm>

namespace tonalvia::web {

std::uint64_t SoundClock::update(std::uint64_t pageFrames, const WorkletReport& report,
                                 std::uint64_t rendered) {
  began_ = report.running && (!audible_ || report.generation != generation_);
  if (began_) {
    // A worklet run begins: the frame a margin past the one it reported plays the synthesiser's
    // next one. Whatever was rendered for an earlier run and never played counts as played, so
    // nothing is played twice.
    audible_ = true;
    generation_ = report.generation;
    audioBase_ = std::max(rendered, played_);
    workletBase_ = report.frames + startMargin();
  } else if (!report.running && (audible_ || report.held)) {
    audible_ = false;
    pageBase_ = played_;
    pageStart_ = pageFrames;
  }
  std::uint64_t now = 0;
  if (audible_) {
    now = audioBase_ + (report.frames >= workletBase_ ? report.frames - workletBase_ : 0);
  } else {
    now = pageBase_ + (pageFrames >= pageStart_ ? pageFrames - pageStart_ : 0);
  }
  played_ = std::max(played_, now);
  return played_;
}

}  // namespace tonalvia::web
