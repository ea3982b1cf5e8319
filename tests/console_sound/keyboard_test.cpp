// The keyboard operations: single keys as one- or two-character texts, the key test, and the line
// reader with its echo and editing keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "support/fake_host.h"

namespace tonalvia {
namespace {

using test::FakeHost;

constexpr Key kEnter{13, 0};
constexpr Key kEsc{27, 0};
constexpr Key kBackspace{8, 0};
constexpr Key kLeft{0, 75};
constexpr Key kRight{0, 77};

struct Rig {
  FakeHost host;
  Console pc{host};
  Rig() { pc.setGraphicsMode(); }
  void type(std::string_view text) {
    for (unsigned char c : text) host.keyboard().press(Key{c, 0});
  }
  void press(Key k) { host.keyboard().press(k); }
};

TEST(InKey, ReturnsOneKeyAsText) {
  struct Case {
    Key key;
    std::string text;
  };
  const std::vector<Case> cases = {
      {kEnter, "\r"},
      {kEsc, "\x1b"},
      {Key{'a', 0}, "a"},
      {Key{0x81, 0}, "\x81"},  // ü in code page 437
      {kRight, std::string{'\0', 77}},
      {Key{0, 72}, std::string{'\0', 72}},
      {Key{0, 80}, std::string{'\0', 80}},
      {kLeft, std::string{'\0', 75}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.press(c.key);
    EXPECT_TRUE(rig.pc.keyWaiting());
    EXPECT_TRUE(rig.pc.keyWaiting()) << "the test does not take the key";
    EXPECT_EQ(rig.host.now(), 0) << "no poll step while a key waits";
    EXPECT_EQ(rig.pc.inKey(), c.text);
    EXPECT_EQ(rig.pc.inKey(), "");
    EXPECT_FALSE(rig.pc.keyWaiting());
  }
}

TEST(InKey, RightArrowIsTwoCharactersWithScanCode77) {
  Rig rig;
  rig.press(kRight);
  const std::string k = rig.pc.inKey();
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0], '\0');
  EXPECT_EQ(static_cast<unsigned char>(k[1]), 77);
}

TEST(InKey, KeysComeInTheOrderTyped) {
  Rig rig;
  rig.type("12");
  rig.press(kEnter);
  EXPECT_EQ(rig.pc.inKey(), "1");
  EXPECT_EQ(rig.pc.inKey(), "2");
  EXPECT_EQ(rig.pc.inKey(), "\r");
}

TEST(InKey, EachEmptyPollMovesTheTestClockOnePollStep) {
  Rig rig;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rig.pc.inKey(), "");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(rig.pc.keyWaiting());
  EXPECT_EQ(rig.host.now(), 15 * kTimePerPollStep);
}

// What a typed line reads as, with the editing keys.
struct LineCase {
  std::vector<Key> keys;  // ENTER appended
  float value;
  std::string echo;  // what stays on screen from the echo column on (trailing blanks dropped)
};

std::vector<Key> keysOf(std::string_view text) {
  std::vector<Key> keys;
  for (unsigned char c : text) keys.push_back(Key{c, 0});
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class InputNumber : public testing::TestWithParam<LineCase> {};

TEST_P(InputNumber, ReadsTheLeadingNumber) {
  const LineCase& c = GetParam();
  Rig rig;
  for (const Key& k : c.keys) rig.press(k);
  rig.press(kEnter);
  rig.pc.locate(5, 10);
  const float v = rig.pc.inputNumber("Zahl: ");
  if (std::isnan(c.value)) {
    EXPECT_TRUE(std::isinf(v));
  } else {
    EXPECT_EQ(v, c.value);
  }
  EXPECT_FALSE(rig.pc.keyWaiting()) << "ENTER ends the line and is taken";

  // The screen shows the prompt and the echo that is left: compare with a console that printed
  // exactly that.
  Rig expected;
  expected.pc.locate(5, 10);
  expected.pc.printText("Zahl: " + c.echo);
  for (int y = 4 * 16; y < 6 * 16; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(rig.pc.screen().at(x, y), expected.pc.screen().at(x, y)) << x << "," << y;
    }
  }
}

const std::string k255(255, '7');

INSTANTIATE_TEST_SUITE_P(
    Table, InputNumber,
    testing::Values(LineCase{keysOf("12abc"), 12, "12abc"}, LineCase{{}, 0, ""},
                    LineCase{keysOf(".5"), 0.5f, ".5"}, LineCase{keysOf("abc"), 0, "abc"},
                    LineCase{keysOf("-3.25"), -3.25f, "-3.25"},
                    LineCase{keysOf(" 1 2"), 12, " 1 2"},  // blanks anywhere are skipped
                    LineCase{keysOf("1e3"), 1000, "1e3"}, LineCase{keysOf("2D2"), 200, "2D2"},
                    LineCase{keysOf("0.1"), 0.1f, "0.1"},
                    // Backspace and the left arrow remove the last character and its echo.
                    LineCase{keysOf("123") + std::vector<Key>{kBackspace}, 12, "12"},
                    LineCase{keysOf("19") + std::vector<Key>{kLeft} + keysOf("5"), 15, "15"},
                    LineCase{std::vector<Key>{kBackspace} + keysOf("4"), 4, "4"},
                    // ESC removes the whole line.
                    LineCase{keysOf("999") + std::vector<Key>{kEsc} + keysOf("7"), 7, "7"},
                    LineCase{keysOf("88") + std::vector<Key>{kEsc}, 0, ""},
                    // Other extended keys and control codes are not part of the line.
                    LineCase{
                        keysOf("5") + std::vector<Key>{kRight, Key{0, 72}, Key{9, 0}} + keysOf("6"),
                        56, "56"},
                    LineCase{keysOf("1e39"), NAN, "1e39"}));

TEST(InputNumber, KeepsAtMost255Characters) {
  Rig rig;
  rig.type(std::string(300, '1'));
  rig.press(kBackspace);
  rig.type("2");
  rig.press(kEnter);
  rig.pc.locate(1, 1);
  const float v = rig.pc.inputNumber("");
  // 254 ones and a 2: the characters past 255 were dropped, the backspace removed the 255th.
  EXPECT_EQ(v, static_cast<float>(leadingNumber(std::string(254, '1') + "2")));
  Rig expected;
  expected.pc.locate(1, 1);
  expected.pc.printText(std::string(254, '1') + "2");
  EXPECT_EQ(rig.pc.screen().pixels, expected.pc.screen().pixels);
}

TEST(InputNumber, PollsUntilTheKeysArrive) {
  Rig rig;
  const Time second = kTimePerSecond;
  rig.host.pressAt(second / 2, Key{'3', 0});
  rig.host.pressAt(second, kEnter);
  EXPECT_EQ(rig.pc.inputNumber(""), 3);
  // Taken at the first poll at or after one second.
  EXPECT_GE(rig.host.now(), second);
  EXPECT_LT(rig.host.now(), second + kTimePerPollStep);
}

TEST(InputNumber, EndsWithALineEnd) {
  Rig rig;
  rig.type("42");
  rig.press(kEnter);
  rig.pc.locate(3, 5);
  rig.pc.inputNumber("? ");
  rig.pc.printText("X");
  Rig expected;
  expected.pc.locate(3, 5);
  expected.pc.printLine("? 42");
  expected.pc.printText("X");
  EXPECT_EQ(rig.pc.screen().pixels, expected.pc.screen().pixels);
}

}  // namespace
}  // namespace tonalvia
