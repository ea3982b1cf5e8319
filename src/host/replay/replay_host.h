#pragma once
// The replay tool's platform: a virtual clock that moves only while the program waits, keys and
// screenshots from a script, sound rendered into a WAV file, a log of the tone calls and a table
// of the finished tests.
//
// Commands of the script that fall at virtual time T run when the program first waits at or past
// T, before it goes on; when the script has been worked through, the wait that reached its end
// throws ProgramEnd{0, true}. The host is the tone queue's clock: as virtual time moves on, the
// synthesiser renders every sample that starts before the new time, consuming tones exactly as
// the window's audio device would.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/host.h"
#include "host/replay/script.h"
#include "media/synthesizer.h"
#include "media/wav_file.h"

namespace tonalvia::replay {

class ReplayHost : public Host {
 public:
  static constexpr int kSampleRate = 48000;

  explicit ReplayHost(Script script);
  ~ReplayHost() override;

  // Starts the recordings that the script asks for before its first wait.
  void attach(const Attachment& pc) override;

  Time now() override { return now_; }
  void waitUntil(Time t) override { advanceTo(t); }
  void noKeyWaiting() override { advanceTo(now_ + kTimePerPollStep); }
  void waitForToneSlot() override;
  void soundCalled(const SoundCall& call) override;
  // One line in each `results` file: the virtual time after 2000-01-01T00:00:00+00:00, ear
  // "beide".
  void testFinished(const TestResult& result) override;

  // Recordings hold at most this many samples (a WAV file's limit unless a test asks for less).
  void limitRecordings(std::uint64_t samples) { recordingLimit_ = samples; }

  // The run has ended (the program threw ProgramEnd): writes the `final` shots, completes the
  // recordings, prints the end line on standard output. Returns the tool's exit status.
  int finish(const ProgramEnd& end) override;
  // Ends the run as finish does, then passes the exception on: the tool reports it and exits 3.
  int internalError(const std::exception& e) override;

 private:
  void advanceTo(Time t);
  void moveTo(Time t);
  void runDueEvents();
  void run(const Event& e);
  // The time of the next auto-repeat or release of a held key (INT64_MAX: none held).
  Time nextHeldAt() const;
  void runHeld();
  void report(const std::string& error);

  Script script_;
  std::size_t next_ = 0;  // the next event of the script to run
  Time now_ = 0;
  Time nextEventAt_ = 0;  // script_.events[next_].at, kept apart for the polling loop's sake
  // Keys held down by `hold`: each repeats at the PC keyboard's default rate until released.
  struct HeldKey {
    Key key;
    Time pressedAt = 0;
    Time releaseAt = 0;
    std::int64_t repeats = 0;  // made so far
    Time nextRepeatAt = 0;
  };
  std::vector<HeldKey> held_;
  const Attachment* pc_ = nullptr;
  std::unique_ptr<Synthesizer> synth_;
  std::vector<std::unique_ptr<media::WavWriter>> recordings_;
  std::vector<std::FILE*> toneLogs_;
  std::vector<std::FILE*> resultFiles_;
  std::vector<float> buffer_;
  bool outputFailed_ = false;
  std::uint64_t recordingLimit_ = media::WavWriter::kMaxSamples;
};

}  // namespace tonalvia::replay
