#pragma once
// The contract between the emulated PC and the platform it runs on (the window, the replay tool,
// a test). It is all a host provides and all it is given; the program's sections never see it.
//
// What a host may rely on:
// - Every call comes from the program's one thread, in the order the program makes them. Only
//   the tone queue is shared with another thread (the host's audio side).
// - attach() comes first, once, from the console's constructor, before any other call. The
//   attachment it passes stays valid while the console lives; finish() and internalError()
//   still come while it lives.
// - The screen changes only between host calls; its `version` changes whenever it did.
//
// What the console relies on:
// - now() is monotonic and counts from the program's start.
// - Keys go into the attachment's keyboard only from inside a host call, never from another
//   thread.
// - Something consumes the tone queue at the pace of its sound (the host's audio side or a clock
//   of its own), or waitForToneSlot() could wait for ever.
// - attach() does not throw; a host that learns at once that the program must stop (the window
//   was closed) throws ProgramEnd from its next call.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/test_result.h"
#include "console/time.h"
#include "console/tone_queue.h"

namespace tonalvia {

// One call of the tone operations, as the replay tool's tone log records it.
struct SoundCall {
  enum class Kind { Sound, Off, Beep, Fail } kind = Kind::Sound;
  Time time = 0;
  float hz = 0;            // as passed
  float ticks = 0;         // as passed
  int divisor = 0;         // 1193182 div hz (Sound only)
  std::int64_t units = 0;  // length in tone units (Sound only)
};

// Thrown to end the program: item 9 (status 0), a failure report or a refused settings file
// (status 1), or the host stopping it (window closed, replay script ended). The program's runner
// catches it and hands it to Host::finish; sections hold no resources that need more than their
// destructors.
struct ProgramEnd {
  int status = 0;
  bool stoppedByHost = false;
};

class Host {
 public:
  // What the console hands its host: the host's audio side consumes the tone queue, the host
  // presses keys into the keyboard and presents the screen.
  struct Attachment {
    ToneQueue& tones;
    Keyboard& keyboard;
    const Screen& screen;
  };

  virtual ~Host() = default;

  virtual void attach(const Attachment&) {}

  // Time since the program started (exact units of console/time.h). Monotonic.
  virtual Time now() = 0;
  // Return once now() >= t (delay). Keys that arrive meanwhile go into the keyboard buffer.
  virtual void waitUntil(Time t) = 0;
  // The program polled the keyboard and found nothing. The window makes a polling loop cheap
  // here (it sleeps when the program does nothing but poll); the replay tool moves virtual time on
  // by exactly 0.1 ms.
  virtual void noKeyWaiting() = 0;
  // The tone queue holds 32 tones: return when a slot may have freed (the caller checks again).
  virtual void waitForToneSlot() = 0;
  // Every call of sound and beep, for the replay tool's tone log.
  virtual void soundCalled(const SoundCall&) {}
  // A hearing test has ended: its result or error screen has just been drawn. A host that keeps
  // results stamps the record with the time and the ear and stores it; the others ignore it. It
  // must neither wait nor throw, and whatever goes wrong in it stays the host's: the program's
  // screens, sounds and timing are the same with or without it.
  virtual void testFinished(const TestResult&) {}

  // The settings file, kept where the host keeps files. Both return 0 or the failure code the
  // program reports. The default is the current folder of the file system (file_input.cpp,
  // file_output.cpp):
  // - readWholeFile: the bytes of the file `name`, all of them or, of a longer file, at least the
  //   first 1 MiB + 1 (the console reads no field past 1 MiB, so a host need not read further);
  //   a missing file 53, no permission 70, a directory or other unusable name 75, a read error 57.
  virtual int readWholeFile(std::string_view name, std::string& bytes);
  // - replaceWholeFile: the file `name` holds exactly `bytes` afterwards, or, on failure, exactly
  //   what it held before (never a part): written beside it, flushed and renamed over it, keeping
  //   its owner, group and permissions; where that cannot be done (a folder the user may not
  //   write, a file mounted into the folder) but the file is writable, written in place, whole,
  //   and synced. A read-only file counts as write-protected (70); an unusable name 75; a device
  //   failure (a full disk) 57.
  virtual int replaceWholeFile(std::string_view name, std::string_view bytes);

  // The program has ended (ProgramEnd); returns the exit status. The default is the program's own
  // status, 0 when the host stopped it.
  virtual int finish(const ProgramEnd& end) { return end.stoppedByHost ? 0 : end.status; }
  // The program stopped on an exception of its own (a fault, not a ProgramEnd); called from
  // inside the handler. Returns the exit status; the default passes the exception on.
  virtual int internalError(const std::exception&) { throw; }
};

}  // namespace tonalvia
