#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace tonalvia {

// One key press: an ordinary character code (code page 437), or an extended key, which has the
// code 0 and a scan code (up 72, down 80, left 75, right 77, ...).
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

// Keys typed and not yet read. The hosts press keys from the program's own thread (while it
// polls or waits), so no locking is needed.
class Keyboard {
 public:
  // Generous, but bounded: a key held down for hours must not grow memory without end.
  static constexpr std::size_t kCapacity = 4096;

  void press(Key k) {
    if (keys_.size() < kCapacity) keys_.push_back(k);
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
};

}  // namespace tonalvia
