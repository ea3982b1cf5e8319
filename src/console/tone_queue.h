#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <semaphore>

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

  ToneQueue() = default;
  // A queue that goes on with another's numbering: its first tone is numbered firstNumber (a
  // synthesiser restored from a copy of its state, media/synthesizer.h, renders from it).
  explicit ToneQueue(std::uint64_t firstNumber)
      : tail_(firstNumber), head_(firstNumber), cut_(firstNumber) {}

  // Producer side.
  bool push(Tone t);  // false when 32 tones are queued
  int size() const;   // tones queued, the playing one included
  bool full() const { return size() >= kCapacity; }
  // sound(f, 0): everything queued so far ends at the next tick boundary (the next one at least
  // 1 ms ahead of the synthesiser, so that the sound can still fall without a click); tones pushed
  // later are not cut.
  void cutAtNextTick();
  void silence();  // the program ends: nothing more sounds
  // Window host: block until a slot frees or the timeout passes (no spinning).
  bool waitForSlotFor(std::chrono::milliseconds timeout);

  // Consumer side (the synthesiser). Tones are numbered 0, 1, 2, ... in the order pushed; a
  // number stays valid from the moment pushed() exceeds it until finishedUpTo() passes it.
  std::uint64_t pushed() const { return tail_.load(std::memory_order_acquire); }
  // Tones numbered below this were queued before the latest cutAtNextTick. Read it before
  // pushed(): every tone it covers is then visible.
  std::uint64_t cutMark() const { return cut_.load(std::memory_order_acquire); }
  bool silenced() const { return silenced_.load(std::memory_order_acquire); }
  Tone tone(std::uint64_t number) const { return ring_[number % kCapacity]; }
  // Tones numbered below `count` have finished playing: their slots are free again.
  void finishedUpTo(std::uint64_t count);

 private:
  std::array<Tone, kCapacity> ring_{};
  // Producer and consumer indices on separate cache lines, so the audio thread's stores do not
  // keep invalidating the program thread's line and the other way round.
  alignas(64) std::atomic<std::uint64_t> tail_{0};  // tones pushed (written by the producer)
  alignas(64) std::atomic<std::uint64_t> head_{0};  // tones finished (written by the consumer)
  alignas(64) std::atomic<std::uint64_t> cut_{0};
  std::atomic<bool> silenced_{false};
  // A producer waiting for a slot raises this flag; the consumer wakes it through the semaphore
  // only then, so a consumer that frees slots all day never piles up wake-ups.
  std::atomic<bool> waiting_{false};
  std::counting_semaphore<> slotFreed_{0};
};

}  // namespace tonalvia
