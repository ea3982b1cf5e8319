#pragma once
#include <cstdint>

#include "console/time.h"

namespace tonalvia {

class Console;

// One call of the tone operations, as the replay tool's tone log records it.
struct SoundCall {
  enum class Kind { Sound, Off, Beep, Fail } kind = Kind::Sound;
  Time time = 0;
  float hz = 0;            // as passed
  float ticks = 0;         // as passed
  int divisor = 0;         // 1193182 div hz (Sound only)
  std::int64_t units = 0;  // length in tone units (Sound only)
};

// The platform the emulated PC runs on: the window or the replay tool. The console calls these
// from the program's one thread; a host feeds keys into console.keyboard() and presents
// console.screen() from inside them. Nothing here is called from another thread.
class Host {
 public:
  virtual ~Host() = default;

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
};

// Thrown to end the program: item 9 (status 0), a failure report or a refused settings file
// (status 1), or the host stopping it (window closed, replay script ended). The app's main
// catches it; sections hold no resources that need more than their destructors.
struct ProgramEnd {
  int status = 0;
  bool stoppedByHost = false;
};

}  // namespace tonalvia
