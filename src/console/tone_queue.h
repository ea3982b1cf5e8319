#pragma once
// (API fixed; the sound helper completes the implementation and may add private members.)
#include <atomic>
#include <chrono>
#include <cstdint>

namespace tonalvia {

// A queued tone: the PC timer's divisor (sounding frequency 1193182 / divisor) and its length in
// tone units of 1/32 tick.
struct Tone {
  std::uint32_t divisor = 0;
  std::uint32_t units = 0;
};

// The tone queue: 32 tones including the one playing, in a lock-free single-producer /
// single-consumer ring. The program appends (producer); the synthesiser consumes sample by sample
// and frees a slot when its tone has finished playing, not when it starts.
class ToneQueue {
 public:
  static constexpr int kCapacity = 32;

  // Producer side.
  bool push(Tone t);       // false when 32 tones are queued
  int size() const;        // tones queued, the playing one included
  bool full() const { return size() >= kCapacity; }
  void cutAtNextTick();    // sound(f, 0): everything queued so far ends at the next tick boundary
  void silence();          // the program ends: nothing more sounds
  // Window host: block until a slot frees or the timeout passes (no spinning).
  bool waitForSlotFor(std::chrono::milliseconds timeout);

  // Consumer side (the synthesiser). Implementation-defined; see synthesizer.h.
  // ...
};

}  // namespace tonalvia
