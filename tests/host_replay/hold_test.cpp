// `hold KEY S`: the press, then auto-repeats at the PC keyboard's default rate (the first 0.5 s
// after the press, then one every 1/10.9 s) while the key is down, then its release; the
// script's own time does not move.
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "console/console.h"
#include "host/replay/replay_host.h"
#include "host_replay/observed_host.h"

namespace tonalvia::replay {
namespace {

constexpr Time kSecond = kTimePerSecond;

// The keys that reach the keyboard by each time, as the program polls for them.
struct Arrival {
  Time at;
  std::size_t keys;
};

TEST(Hold, PressesThenRepeatsAtTheTypematicRate) {
  Script script = std::get<Script>(parseScript("wait 1\nhold a 1\nkey b\nwait 3\n"));
  ObservedHost host(std::move(script));
  Console pc(host);
  // From 1 s: a and b at once, repeats at 1.5 s + n / 10.9 s while before 2 s: n = 0 ... 5.
  const std::vector<Arrival> arrivals = {
      {kSecond - 1, 0},
      {kSecond, 2},
      {kSecond * 3 / 2 - 1, 2},
      {kSecond * 3 / 2, 3},
      {kSecond * 3 / 2 + kSecond * 10 / 109, 4},
      {kSecond * 3 / 2 + kSecond * 50 / 109 + 1, 8},
      {kSecond * 4 - 1, 8},
  };
  for (const Arrival& a : arrivals) {
    host.waitUntil(a.at);
    EXPECT_EQ(host.keyboard().size(), a.keys) << a.at;
  }
  std::vector<Key> keys;
  while (auto k = host.keyboard().take()) keys.push_back(*k);
  ASSERT_EQ(keys.size(), 8u);
  EXPECT_EQ(keys[0], (Key{'a', 0, false}));
  EXPECT_EQ(keys[1], (Key{'b', 0, false}));
  for (std::size_t i = 2; i < keys.size(); ++i) EXPECT_EQ(keys[i], (Key{'a', 0, true})) << i;
  // The script's time did not move with the hold: it ends at 1 + 3 s.
  EXPECT_THROW(host.waitUntil(kSecond * 5), ProgramEnd);
  EXPECT_EQ(host.now(), kSecond * 4);
}

// The release ends what a discard left of the hold: a later repeat is a key again.
TEST(Hold, ReleaseLetsTheNextHoldsRepeatsThrough) {
  Script script = std::get<Script>(parseScript("hold a 1\nwait 2\nhold b 1\nwait 2\n"));
  ObservedHost host(std::move(script));
  Console pc(host);
  host.waitUntil(kSecond / 4);
  pc.discardKeys();  // a is still down: its repeats are dropped
  host.waitUntil(kSecond * 2 - 1);
  EXPECT_EQ(host.keyboard().size(), 0u);
  host.waitUntil(kSecond * 3);
  // b's press and its six repeats.
  EXPECT_EQ(host.keyboard().size(), 7u);
}

}  // namespace
}  // namespace tonalvia::replay
