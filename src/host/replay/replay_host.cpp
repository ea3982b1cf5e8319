#include "host/replay/replay_host.h"

#include <algorithm>
#include <cstdio>

#include "console/visible_text.h"
#include "host/replay/script.h"
#include "host/replay/tone_log.h"
#include "media/cut_output.h"
#include "media/png_file.h"
#include "media/results_file.h"

namespace tonalvia::replay {
namespace {

constexpr Time kRepeatDelay = kKeyRepeatDelay;
constexpr int kRepeatsPer10Seconds = kKeyRepeatsPer10Seconds;

// The n-th auto-repeat (from 0) of a key pressed at `pressed`, rounded to the nearest time unit.
Time repeatTime(Time pressed, std::int64_t n) {
  const Wide offset = (static_cast<Wide>(n) * kTimePerSecond * 10 * 2 + kRepeatsPer10Seconds) /
                      (kRepeatsPer10Seconds * 2);
  return pressed + kRepeatDelay + static_cast<Time>(offset);
}

}  // namespace

ReplayHost::ReplayHost(Script script) : script_(std::move(script)) {
  if (script_.events.empty() || script_.events.back().kind != Event::Kind::End)
    script_.events.push_back(Event{});
  nextEventAt_ = script_.events.front().at;
}

ReplayHost::~ReplayHost() {
  for (std::FILE* f : toneLogs_) std::fclose(f);
  for (std::FILE* f : resultFiles_) std::fclose(f);
}

void ReplayHost::attach(const Attachment& pc) {
  VirtualHost::attach(pc);
  for (const Event& e : script_.events)
    if (e.atProgramStart) run(e);
}

void ReplayHost::report(const std::string& error) {
  // File names come from the script as written, control bytes and all.
  std::fprintf(stderr, "tonalvia-replay: %s\n", visibleText(error).c_str());
  outputFailed_ = true;
}

void ReplayHost::run(const Event& e) {
  std::string error;
  switch (e.kind) {
    case Event::Kind::Keys:
      for (Key k : e.keys) pc_->keyboard.press(k);
      break;
    case Event::Kind::Hold:
      pc_->keyboard.press(e.keys.front());
      held_.push_back(HeldKey{e.keys.front(), e.at, e.at + e.holdFor, 0, repeatTime(e.at, 0)});
      break;
    case Event::Kind::Shot:
      if (!media::writePng(e.file, pc_->screen, error)) report(error);
      break;
    case Event::Kind::Audio: {
      auto wav = std::make_unique<media::WavWriter>(recordingLimit_);
      if (wav->open(e.file, kSampleRate, error))
        recordings_.push_back(std::move(wav));
      else
        report(error);
      break;
    }
    case Event::Kind::Tones:
      if (std::FILE* f = std::fopen(e.file.c_str(), "w")) {
        toneLogs_.push_back(f);
        toneLogFiles_.push_back(e.file);
      } else {
        report("cannot write " + e.file);
      }
      break;
    case Event::Kind::Results:
      if (std::FILE* f = std::fopen(e.file.c_str(), "w")) {
        std::fprintf(f, "%.*s\n", static_cast<int>(media::kResultsHeader.size()),
                     media::kResultsHeader.data());
        resultFiles_.push_back(f);
        resultFileNames_.push_back(e.file);
      } else {
        report("cannot write " + e.file);
      }
      break;
    case Event::Kind::End:
      // Stop the program where it stands, from inside its wait.
      throw ProgramEnd{0, true};
  }
}

Time ReplayHost::nextHeldAt() const {
  Time at = INT64_MAX;
  for (const HeldKey& h : held_) at = std::min(at, std::min(h.nextRepeatAt, h.releaseAt));
  return at;
}

void ReplayHost::runHeld() {
  // The held key whose repeat or release is due first; a repeat due at the release is not made.
  auto first = std::min_element(held_.begin(), held_.end(), [](const HeldKey& a, const HeldKey& b) {
    return std::min(a.nextRepeatAt, a.releaseAt) < std::min(b.nextRepeatAt, b.releaseAt);
  });
  if (first->nextRepeatAt < first->releaseAt) {
    Key k = first->key;
    k.repeat = true;
    pc_->keyboard.press(k);
    first->nextRepeatAt = repeatTime(first->pressedAt, ++first->repeats);
  } else {
    pc_->keyboard.release();
    held_.erase(first);
  }
}

void ReplayHost::runDueEvents() {
  for (;;) {
    // A script line comes before a held key's repeat at the same time.
    const Time heldAt = nextHeldAt();
    if (nextEventAt_ <= now_ && nextEventAt_ <= heldAt) {
      const Event& e = script_.events[next_++];
      nextEventAt_ = next_ < script_.events.size() ? script_.events[next_].at : INT64_MAX;
      if (!e.atProgramStart) run(e);
    } else if (heldAt <= now_) {
      runHeld();
    } else {
      return;
    }
  }
}

void ReplayHost::advanceTo(Time t) {
  for (;;) {
    runDueEvents();
    if (now_ >= t) return;
    // Stop at the next event on the way so that it sees the program as it is at its time.
    moveTo(std::min({t, nextEventAt_, nextHeldAt()}));
  }
}

void ReplayHost::record(const float* samples, std::size_t n) {
  for (auto& wav : recordings_) wav->write(samples, n);
}

void ReplayHost::recorded() {
  // A recording at the size limit of a WAV file is finished there, complete, and the run's
  // exit status says that an output was cut short.
  for (auto it = recordings_.begin(); it != recordings_.end();) {
    if (!(*it)->full()) {
      ++it;
      continue;
    }
    std::string error;
    if (!(*it)->close(error)) report(error);
    report("audio " + (*it)->path().string() +
           ": a WAV file holds at most 4 GiB (6 h 12 min 49 s of sound); the recording ends "
           "there");
    it = recordings_.erase(it);
  }
}

void ReplayHost::soundCalled(const SoundCall& call) {
  if (toneLogs_.empty()) return;
  std::string line = toneLogLine(call);
  line += '\n';
  for (std::FILE* f : toneLogs_) std::fputs(line.c_str(), f);
}

void ReplayHost::testFinished(const TestResult& result) {
  if (resultFiles_.empty()) return;
  std::string line = media::resultLine(
      media::KeptResult{media::virtualTimestamp(now_), media::ResultEar::Both, result});
  line += '\n';
  for (std::FILE* f : resultFiles_) std::fputs(line.c_str(), f);
}

int ReplayHost::finish(const ProgramEnd& end) {
  std::string error;
  if (pc_)
    for (const Script::FinalShot& shot : script_.finalShots)
      if (!media::writePng(shot.file, pc_->screen, error)) report(error);
  for (auto& wav : recordings_)
    if (!wav->close(error)) report(error);
  recordings_.clear();
  // A tone log cut short by a full disk is removed, as a picture or a recording is.
  for (std::size_t i = 0; i < toneLogs_.size(); ++i) {
    std::FILE* f = toneLogs_[i];
    const bool plain = media::isPlainFile(f);
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) == 0 && !failed) continue;
    if (plain) media::removeCutOutput(toneLogFiles_[i]);
    report("cannot write " + toneLogFiles_[i]);
  }
  toneLogs_.clear();
  toneLogFiles_.clear();
  // A results file cut short is removed as a tone log is.
  for (std::size_t i = 0; i < resultFiles_.size(); ++i) {
    std::FILE* f = resultFiles_[i];
    const bool plain = media::isPlainFile(f);
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) == 0 && !failed) continue;
    if (plain) media::removeCutOutput(resultFileNames_[i]);
    report("cannot write " + resultFileNames_[i]);
  }
  resultFiles_.clear();
  resultFileNames_.clear();

  std::printf("%s ended at %s s\n", end.stoppedByHost ? "script" : "program",
              formatSeconds(now_, 3).c_str());
  std::fflush(stdout);
  // An output that could not be written is the tool's own failure, like a malformed script.
  if (outputFailed_) return 2;
  return end.stoppedByHost ? 0 : end.status;
}

int ReplayHost::internalError(const std::exception&) {
  // The outputs are completed while the console still exists; the tool's main reports the fault.
  finish(ProgramEnd{3, false});
  throw;
}

}  // namespace tonalvia::replay
