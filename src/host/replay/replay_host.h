#pragma once
// The replay tool's platform: a virtual clock that moves only while the program waits, keys and
// screenshots from a script, sound rendered into a WAV file, a log of the tone calls and a table
// of the finished tests.
//
// Commands of the script that fall at virtual time T run when the program first waits at or past
// T, before it goes on; when the script has been worked through, the wait that reached its end
// throws ProgramEnd{0, true}. The clock and the tone queue's consumption are the virtual host's
// (media/virtual_host.h); the recordings take what its synthesiser renders.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/host.h"
#include "host/replay/script.h"
#include "media/virtual_host.h"
#include "media/wav_file.h"

namespace tonalvia::replay {

class ReplayHost : public media::VirtualHost {
 public:
  explicit ReplayHost(Script script);
  ~ReplayHost() override;

  // Starts the recordings that the script asks for before its first wait.
  void attach(const Attachment& pc) override;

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
  void advanceTo(Time t) override;
  bool recording() const override { return !recordings_.empty(); }
  void record(const float* samples, std::size_t n) override;
  void recorded() override;
  void runDueEvents();
  void run(const Event& e);
  // The time of the next auto-repeat or release of a held key (INT64_MAX: none held).
  Time nextHeldAt() const;
  void runHeld();
  void report(const std::string& error);

  Script script_;
  std::size_t next_ = 0;  // the next event of the script to run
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
  std::vector<std::unique_ptr<media::WavWriter>> recordings_;
  std::vector<std::FILE*> toneLogs_;
  std::vector<std::string> toneLogFiles_;  // the name of each, as the script gives it
  std::vector<std::FILE*> resultFiles_;
  std::vector<std::string> resultFileNames_;  // the name of each, as the script gives it
  bool outputFailed_ = false;
  std::uint64_t recordingLimit_ = media::WavWriter::kMaxSamples;
};

}  // namespace tonalvia::replay
