#include "host/web/sound_clock.h"

#include <algorithm>

namespace tonalvia::web {

std::uint64_t SoundClock::update(std::uint64_t pageFrames, const WorkletReport& report,
                                 std::uint64_t rendered, bool open) {
  // The worklet played past the end of what was rendered for it, and not into a silence meant to
  // go on: a worker held up, or an audio thread that took a burst of frames at once (WebKit's,
  // catching up after its device started late, took a second's worth in a tenth of one). Those
  // frames were a gap; what was not rendered yet has not been heard, so it is not passed over
  // (the tones in it would be lost and the program's time run ahead of the sound): the run
  // begins again, a margin past the frame reported, where the rendering stands.
  const bool ranDry = report.running && audible_ && report.generation == generation_ && !open &&
                      rendered >= audioBase_ &&
                      report.frames > workletBase_ + (rendered - audioBase_);
  began_ = report.running && (!audible_ || report.generation != generation_ || ranDry);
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
