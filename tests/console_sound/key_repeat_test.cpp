// Held keys: after the keys are discarded, the auto-repeats of a key still held answer nothing
// until it is released or another key is pressed; without a discard, repeats are keys as any.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"

namespace tonalvia {
namespace {

using test::FakeHost;

// One step of what the user and the program do.
enum class Step { Press, Repeat, Release, Discard };

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::size_t waiting;  // keys waiting at the end
};

class HeldKeys : public ::testing::TestWithParam<Case> {};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

TEST_P(HeldKeys, AnswerOnceAfterADiscard) {
  FakeHost host;
  Console pc{host};
  constexpr Key kSpace{32, 0};
  constexpr Key kSpaceRepeat{32, 0, true};
  for (Step s : GetParam().steps) {
    switch (s) {
      case Step::Press:
        host.keyboard().press(kSpace);
        break;
      case Step::Repeat:
        host.keyboard().press(kSpaceRepeat);
        break;
      case Step::Release:
        host.keyboard().release();
        break;
      case Step::Discard:
        pc.discardKeys();
        break;
    }
  }
  EXPECT_EQ(host.keyboard().size(), GetParam().waiting);
}

using enum Step;
INSTANTIATE_TEST_SUITE_P(
    Keyboard, HeldKeys,
    ::testing::Values(
        // The generator reads a held arrow as its repeats: nothing was discarded.
        Case{"RepeatsWithoutDiscardCount", {Press, Repeat, Repeat}, 3},
        Case{"DiscardDropsWaitingAndLaterRepeats", {Press, Repeat, Discard, Repeat, Repeat}, 0},
        Case{"ReleaseEndsTheDropping", {Press, Discard, Repeat, Release, Repeat}, 1},
        Case{"NewPressEndsTheDropping", {Press, Discard, Repeat, Press, Repeat}, 2},
        Case{"SecondDiscardKeepsDropping", {Press, Discard, Repeat, Discard, Repeat}, 0},
        Case{"PressAfterDiscardCounts", {Discard, Press}, 1},
        Case{"ReleaseBeforeDiscardChangesNothing", {Press, Release, Discard, Repeat}, 0}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// The discard takes the same steps as inKey until it returns "": the program's timing with a
// key waiting or none stays as it was.
TEST(HeldKeys, DiscardPollsTheHostOnceLikeTheEmptyInKey) {
  FakeHost a, b;
  Console pa{a}, pb{b};
  for (FakeHost* h : {&a, &b}) {
    h->keyboard().press(Key{'x', 0});
    h->keyboard().press(Key{'y', 0});
  }
  while (!pa.inKey().empty()) {
  }
  pb.discardKeys();
  EXPECT_EQ(a.now(), b.now());
}

}  // namespace
}  // namespace tonalvia
