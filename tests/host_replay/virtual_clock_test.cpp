// The replay host's virtual clock, driven directly the way the console drives it.
#include <gtest/gtest.h>

#include <variant>

#include "console/console.h"
#include "host/replay/replay_host.h"
#include "host_replay/observed_host.h"

namespace tonalvia::replay {
namespace {

struct Rig {
  explicit Rig(std::string_view script) : host(std::get<Script>(parseScript(script))), pc(host) {}
  Keyboard& keyboard() { return host.attachment->keyboard; }
  ToneQueue& tones() { return host.attachment->tones; }
  ObservedHost host;
  Console pc;
};

constexpr Time kSecond = kTimePerSecond;

TEST(VirtualClock, MovesOnlyWhileTheProgramWaits) {
  Rig r("wait 100");
  EXPECT_EQ(r.host.now(), 0);
  r.host.noKeyWaiting();
  EXPECT_EQ(r.host.now(), kTimePerPollStep);
  r.host.noKeyWaiting();
  EXPECT_EQ(r.host.now(), 2 * kTimePerPollStep);
  // On to the next boundary of the tone-unit grid, from inside a unit and from a boundary.
  r.host.waitForToneSlot();
  EXPECT_EQ(r.host.now(), kTimePerToneUnit);
  r.host.waitForToneSlot();
  EXPECT_EQ(r.host.now(), 2 * kTimePerToneUnit);
  r.host.waitUntil(3 * kSecond + 7);
  EXPECT_EQ(r.host.now(), 3 * kSecond + 7);
  // A time already past returns at once.
  r.host.waitUntil(kSecond);
  EXPECT_EQ(r.host.now(), 3 * kSecond + 7);
}

TEST(VirtualClock, AKeyIsWaitingFromItsTimeOn) {
  Rig r("wait 1\nkey a\nwait 9");
  r.host.waitUntil(kSecond - 1);
  EXPECT_FALSE(r.keyboard().waiting());
  r.host.waitUntil(kSecond);
  ASSERT_TRUE(r.keyboard().waiting());
  EXPECT_EQ(r.keyboard().take(), (Key{'a', 0}));
}

TEST(VirtualClock, CommandsDuringALongWaitRunAtTheirTimes) {
  Rig r("wait 1\nkey 1\nwait 1\nkey 2 3\nwait 10");
  r.host.waitUntil(5 * kSecond);
  EXPECT_EQ(r.host.now(), 5 * kSecond);
  EXPECT_EQ(r.keyboard().size(), 3u);
}

TEST(VirtualClock, PollingReachesAKeyExactly) {
  // Ten polls of 0.1 ms reach 1 ms, where the key is pressed.
  Rig r("wait 0.001\nkey x\nwait 1");
  int polls = 0;
  while (!r.keyboard().waiting()) {
    r.host.noKeyWaiting();
    ++polls;
  }
  EXPECT_EQ(polls, 10);
  EXPECT_EQ(r.host.now(), kSecond / 1000);
}

TEST(VirtualClock, TheEndOfTheScriptStopsTheProgramInsideItsWait) {
  Rig r("wait 2");
  try {
    r.host.waitUntil(10 * kSecond);
    FAIL() << "the wait went past the end of the script";
  } catch (const ProgramEnd& end) {
    EXPECT_TRUE(end.stoppedByHost);
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(r.host.now(), 2 * kSecond);
}

TEST(VirtualClock, AScriptWithoutWaitsEndsAtTheFirstWait) {
  Rig r("key 1");
  EXPECT_THROW(r.host.noKeyWaiting(), ProgramEnd);
  EXPECT_EQ(r.host.now(), 0);
  EXPECT_TRUE(r.keyboard().waiting());
}

TEST(VirtualClock, TheToneQueueDrainsOnTheGridOfToneUnits) {
  // A tone of one unit queued at time 0 starts at the first grid point and has ended one unit
  // later: waiting for a slot twice frees it.
  Rig r("wait 10");
  for (int i = 0; i < ToneQueue::kCapacity; ++i) ASSERT_TRUE(r.tones().push(Tone{59, 1}));
  EXPECT_TRUE(r.tones().full());
  int waits = 0;
  while (r.tones().full() && waits < 100) {
    r.host.waitForToneSlot();
    ++waits;
  }
  EXPECT_FALSE(r.tones().full());
  EXPECT_LE(r.host.now(), 2 * kTimePerToneUnit);
}

}  // namespace
}  // namespace tonalvia::replay
