#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "console/time.h"

namespace tonalvia {

// The PC keyboard's default typematic rate, which a host repeats a held key at: the first repeat
// half a second after the press, then 10.9 per second.
inline constexpr Time kKeyRepeatDelay = kTimePerSecond / 2;
inline constexpr int kKeyRepeatsPer10Seconds = 109;

// One key press: an ordinary character code (code page 437), or an extended key, which has the
// code 0 and a scan code (up 72, down 80, left 75, right 77, ...). `repeat` marks a press that
// the keyboard's auto-repeat made while the key is held, not the user's own.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool repeat = false;
  bool operator==(const Key&) const = default;
};

// Keys typed and not yet read. The hosts press keys from the program's own thread (while it
// polls or waits), so no locking is needed.
class Keyboard {
 public:
  // Generous, but bounded: a key held down for hours must not grow memory without end.
  static constexpr std::size_t kCapacity = 4096;

  // A press, or an auto-repeat of a held key. Repeats of a key that was held when the keys were
  // discarded are dropped: one press is one answer, however long the key stays down.
  void press(Key k) {
    if (k.repeat && ignoreRepeats_) return;
    if (!k.repeat) ignoreRepeats_ = false;
    if (keys_.size() < kCapacity) keys_.push_back(k);
  }
  // A key was let go: its repeats have ended, so the next repeat belongs to a key pressed since.
  // Hosts that cannot tell releases rely on the next new press doing the same.
  void release() { ignoreRepeats_ = false; }
  // Discards the waiting keys, and the auto-repeats still to come of keys held down now, until a
  // key is released or newly pressed.
  void discard() {
    keys_.clear();
    ignoreRepeats_ = true;
  }
  bool waiting() const { return !keys_.empty(); }
  std::optional<Key> take() {
    if (keys_.empty()) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void clear() { keys_.clear(); }
  std::size_t size() const { return keys_.size(); }

 private:
  std::deque<Key> keys_;
  bool ignoreRepeats_ = false;
};

}  // namespace tonalvia
