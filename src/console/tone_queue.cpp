#include "console/tone_queue.h"

namespace tonalvia {

bool ToneQueue::push(Tone t) {
  const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) >= kCapacity) return false;
  ring_[tail % kCapacity] = t;
  // Release: the consumer that sees the new count also sees the slot's contents.
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

int ToneQueue::size() const {
  // Read the head first: the tail only grows on this (the producer's) side, so the difference can
  // never come out negative, whatever the consumer does in between.
  const std::uint64_t head = head_.load(std::memory_order_acquire);
  const std::uint64_t tail = tail_.load(std::memory_order_acquire);
  return static_cast<int>(tail - head);
}

void ToneQueue::cutAtNextTick() {
  cut_.store(tail_.load(std::memory_order_relaxed), std::memory_order_release);
}

void ToneQueue::silence() {
  silenced_.store(true, std::memory_order_release);
}

bool ToneQueue::waitForSlotFor(std::chrono::milliseconds timeout) {
  // Raise the flag before looking at the head (both sequentially consistent): either this look
  // sees the slot the consumer freed, or the consumer sees the flag and wakes us.
  waiting_.store(true);
  if (!full()) {
    waiting_.store(false);
    return true;
  }
  (void)slotFreed_.try_acquire_for(timeout);
  waiting_.store(false);
  return !full();
}

void ToneQueue::finishedUpTo(std::uint64_t count) {
  if (count <= head_.load(std::memory_order_relaxed)) return;
  head_.store(count);
  if (waiting_.exchange(false)) slotFreed_.release();
}

}  // namespace tonalvia
