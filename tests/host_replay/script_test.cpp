// The replay script's language and the exact text forms of the tool's outputs.
#include "host/replay/script.h"

#include <gtest/gtest.h>

#include <variant>

#include "console/host.h"
#include "host/replay/tone_log.h"

namespace tonalvia::replay {
namespace {

using Kind = Event::Kind;

// Hands back the script, or reports the parser's own line and message. ADD_FAILURE is used because
// gtest's ASSERT macros cannot stand in a function that returns a value; the calling test
// therefore runs on with an empty Script.
Script parsed(std::string_view text) {
  auto r = parseScript(text);
  if (auto* e = std::get_if<ScriptError>(&r)) {
    ADD_FAILURE() << "line " << e->line << ": " << e->message;
    return {};
  }
  return std::get<Script>(std::move(r));
}

// An empty `key` means that the name must be rejected. Comparing the whole optional covers both
// outcomes with one check: the right codes, and no key at all.
struct NameCase {
  const char* name;
  std::optional<Key> key;
};
class KeyNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(KeyNames, GiveTheKeyboardCodes) {
  EXPECT_EQ(keyFromName(GetParam().name), GetParam().key) << GetParam().name;
}

// Extended keys carry 0 as the first number and tell themselves apart by the second. F1 to F10 run
// on without a gap, 59 to 68, so F5 is 59 + 4 = 63. Names are exact: "ENTER" is a key and "enter"
// is not, while "a" and "A" are two different characters. "\xC3" is the first byte of a two-byte
// UTF-8 sequence whose second byte is absent.
INSTANTIATE_TEST_SUITE_P(
    Script, KeyNames,
    ::testing::Values(
        NameCase{"ENTER", Key{13, 0}}, NameCase{"ESC", Key{27, 0}},
        NameCase{"BACKSPACE", Key{8, 0}}, NameCase{"TAB", Key{9, 0}}, NameCase{"SPACE", Key{32, 0}},
        NameCase{"UP", Key{0, 72}}, NameCase{"DOWN", Key{0, 80}}, NameCase{"LEFT", Key{0, 75}},
        NameCase{"RIGHT", Key{0, 77}}, NameCase{"HOME", Key{0, 71}}, NameCase{"END", Key{0, 79}},
        NameCase{"PGUP", Key{0, 73}}, NameCase{"PGDN", Key{0, 81}}, NameCase{"INS", Key{0, 82}},
        NameCase{"DEL", Key{0, 83}}, NameCase{"F1", Key{0, 59}}, NameCase{"F5", Key{0, 63}},
        NameCase{"F10", Key{0, 68}},
        // One printable character, UTF-8, as its code page 437 byte.
        NameCase{"1", Key{'1', 0}}, NameCase{"a", Key{'a', 0}}, NameCase{"A", Key{'A', 0}},
        NameCase{"#", Key{'#', 0}}, NameCase{"ä", Key{0x84, 0}}, NameCase{"Ö", Key{0x99, 0}},
        NameCase{"ß", Key{0xE1, 0}}, NameCase{"µ", Key{0xE6, 0}},
        // Not keys: unknown names, two characters, a character the code page lacks, invalid
        // UTF-8, names in another case.
        NameCase{"F11", std::nullopt}, NameCase{"ab", std::nullopt}, NameCase{"€", std::nullopt},
        NameCase{"\xC3", std::nullopt}, NameCase{"enter", std::nullopt},
        NameCase{"", std::nullopt}));

// A wait makes no event of its own; it only moves the time given to the commands after it.
TEST(Script, WaitsAddUpToTheTimesOfTheCommandsAndTheEnd) {
  Script s = parsed(
      "# a comment\n"
      "\n"
      "   shot a.png\n"
      "wait 1.5\n"
      "key 1 ENTER\n"
      "wait .25\n"
      "wait 0\n"
      "shot b.png\n"
      "wait 2\n");
  // Shot, keys, shot and the End that the parser appends. The four waits, the comment and the
  // blank line add nothing to the list.
  ASSERT_EQ(s.events.size(), 4u);
  EXPECT_EQ(s.events[0].kind, Kind::Shot);
  EXPECT_EQ(s.events[0].at, 0);
  EXPECT_EQ(s.events[0].line, 3);
  EXPECT_EQ(s.events[1].kind, Kind::Keys);
  EXPECT_EQ(s.events[1].at, kTimePerSecond * 3 / 2);
  EXPECT_EQ(s.events[1].keys, (std::vector<Key>{{'1', 0}, {13, 0}}));
  EXPECT_EQ(s.events[2].file, "b.png");
  // 1.5 + 0.25 + 0 = 1.75 s, which is 7/4.
  EXPECT_EQ(s.events[2].at, kTimePerSecond * 7 / 4);
  EXPECT_EQ(s.events[3].kind, Kind::End);
  // The last wait has no command after it but still counts: 1.75 + 2 = 3.75 s, or 15/4, is where
  // the script ends.
  EXPECT_EQ(s.events[3].at, kTimePerSecond * 15 / 4);
}

TEST(Script, WaitIsExactInTimeUnits) {
  // 0.1 ms is exactly one poll step, a tick is 1 / 18.20648193359375 s.
  EXPECT_EQ(parsed("wait 0.0001").events.back().at, kTimePerPollStep);
  // Thirteen decimals only approximate the tick, yet the result must be the same whole number of
  // time units, because the comparison allows no tolerance.
  EXPECT_EQ(parsed("wait 0.0549254932198").events.back().at, kTimePerTick);
  EXPECT_EQ(parsed("wait 7.").events.back().at, 7 * kTimePerSecond);
  EXPECT_EQ(parsed("").events.back().at, 0);
}

TEST(Script, RecordingsBeforeTheFirstWaitStartWithTheProgram) {
  Script s = parsed(
      "audio a.wav\n"
      "tones t.txt\n"
      "shot s.png\n"
      "wait 0\n"
      "audio b.wav\n"
      "final f.png\n"
      "final g.png\n");
  // Audio, tones, shot, audio and End. The two final shots have no time and are collected in
  // finalShots instead, in script order.
  ASSERT_EQ(s.events.size(), 5u);
  EXPECT_TRUE(s.events[0].atProgramStart);
  EXPECT_TRUE(s.events[1].atProgramStart);
  // Only recordings carry the mark; a shot before the first wait is an ordinary command at time 0.
  EXPECT_FALSE(s.events[2].atProgramStart);
  // Even "wait 0" counts as the first wait. This recording also has time 0, so the flag, not the
  // time, is what separates it from the first two.
  EXPECT_FALSE(s.events[3].atProgramStart);
  EXPECT_EQ(s.finalShots, (std::vector<std::string>{"f.png", "g.png"}));
}

// The first blank ends the command word and the second is typed. The carriage return belongs to
// the line end and must not become a key.
TEST(Script, TypePressesEveryCharacterAfterTheOneBlank) {
  Script s = parsed("type  Hörtest 1,5\r\n");
  ASSERT_EQ(s.events.size(), 2u);
  std::vector<Key> expected;
  // The loop variable is unsigned so that the ö, byte 0x94, stays 148 where plain char may be
  // negative. The escape ends before the r, which is no hex digit.
  for (unsigned char c : std::string(" H\x94rtest 1,5")) expected.push_back({c, 0});
  EXPECT_EQ(s.events[0].keys, expected);
  // A blank with nothing after it types nothing and is valid, whereas "type" without the blank is
  // among the malformed lines below.
  EXPECT_TRUE(parsed("type \n").events[0].keys.empty());
}

struct BadLine {
  const char* script;
  int line;
};
class MalformedScripts : public ::testing::TestWithParam<BadLine> {};

TEST_P(MalformedScripts, NameTheLine) {
  auto r = parseScript(GetParam().script);
  // Must stop the test here, since std::get would throw if the script had been accepted.
  ASSERT_TRUE(std::holds_alternative<ScriptError>(r)) << GetParam().script;
  EXPECT_EQ(std::get<ScriptError>(r).line, GetParam().line) << GetParam().script;
  EXPECT_FALSE(std::get<ScriptError>(r).message.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Script, MalformedScripts,
    ::testing::Values(BadLine{"wait", 1}, BadLine{"wait 1 2", 1}, BadLine{"wait -1", 1},
                      BadLine{"wait 1e3", 1}, BadLine{"wait .", 1}, BadLine{"wait 1,5", 1},
                      BadLine{"wait 100000001", 1}, BadLine{"wait 60000000\nwait 60000000", 2},
                      BadLine{"key", 1}, BadLine{"key F11", 1}, BadLine{"key 1 2 xy", 1},
                      BadLine{"key €", 1}, BadLine{"type", 1}, BadLine{"type 5 €", 1},
                      BadLine{"shot", 1}, BadLine{"shot a.png b.png", 1}, BadLine{"audio", 1},
                      BadLine{"tones", 1}, BadLine{"final", 1}, BadLine{"Wait 1", 1},
                      BadLine{"sleep 1", 1}, BadLine{"hold", 1}, BadLine{"hold SPACE", 1},
                      BadLine{"hold SPACE 1 2", 1}, BadLine{"hold F11 1", 1},
                      BadLine{"hold SPACE -1", 1}, BadLine{"hold SPACE 100000001", 1},
                      // Comments and blank lines count as lines; CR LF line ends are fine.
                      BadLine{"# comment\n\n  \nwait 1\r\nbogus\r\n", 5},
                      BadLine{"wait 1\nshot a.png\nkey ENTER\nkey ENTRE\nwait 1", 4}));

// The tick, 0.0549254... s, rounds up to 0.055 at three decimals and down to 0.054925 at six. The
// last case adds a tone unit to a whole day: a single-precision float moves in steps of 1/128 s
// there and would lose it.
TEST(Script, SecondsAreWrittenWithRoundedDecimals) {
  EXPECT_EQ(formatSeconds(0, 3), "0.000");
  EXPECT_EQ(formatSeconds(kTimePerSecond * 5, 3), "5.000");
  EXPECT_EQ(formatSeconds(kTimePerTick, 6), "0.054925");
  EXPECT_EQ(formatSeconds(kTimePerTick, 3), "0.055");
  EXPECT_EQ(formatSeconds(kTimePerPollStep, 3), "0.000");
  EXPECT_EQ(formatSeconds(kTimePerPollStep, 6), "0.000100");
  EXPECT_EQ(formatSeconds(kTimePerSecond * 86400 + kTimePerToneUnit, 6), "86400.001716");
}

struct LogCase {
  SoundCall call;
  const char* line;
};
class ToneLogLines : public ::testing::TestWithParam<LogCase> {};

TEST_P(ToneLogLines, HaveTheirExactForm) {
  EXPECT_EQ(toneLogLine(GetParam().call), GetParam().line);
}

// Off and beep lines end after the word, and fail lines leave out the last two numbers. A duration
// takes the short form, 18.2 or 1e-05, but a frequency is written out in full, so -1e30f shows
// every digit of the float nearest to it. 2147483648 is one more than a 32-bit int can hold.
INSTANTIATE_TEST_SUITE_P(
    Script, ToneLogLines,
    ::testing::Values(
        LogCase{{SoundCall::Kind::Sound, kTimePerSecond, 20000, 0.01f, 59, 1},
                "1.000000 sound 20000 0.01 59 1"},
        LogCase{{SoundCall::Kind::Sound, kTimePerTick, 440, 18.2f, 2711, 582},
                "0.054925 sound 440 18.2 2711 582"},
        LogCase{{SoundCall::Kind::Sound, 0, 37, 1e-5f, 32248, 1},
                "0.000000 sound 37 1e-05 32248 1"},
        LogCase{{SoundCall::Kind::Sound, 0, 1000, 67108864, 1193, 2147483648LL},
                "0.000000 sound 1000 67108864 1193 2147483648"},
        LogCase{{SoundCall::Kind::Off, kTimePerSecond / 2, 0, 0, 0, 0}, "0.500000 off"},
        LogCase{{SoundCall::Kind::Beep, 3 * kTimePerPollStep, 0, 0, 0, 0}, "0.000300 beep"},
        LogCase{{SoundCall::Kind::Fail, 0, 36, 1, 0, 0}, "0.000000 fail 36 1"},
        LogCase{{SoundCall::Kind::Fail, 0, 1e9f, -2.5f, 0, 0}, "0.000000 fail 1000000000 -2.5"},
        // Frequencies beyond the integer range are logged as they were passed.
        LogCase{{SoundCall::Kind::Fail, 0, 2147483648.0f, 1, 0, 0}, "0.000000 fail 2147483648 1"},
        LogCase{{SoundCall::Kind::Fail, 0, -1e30f, 1e30f, 0, 0},
                "0.000000 fail -1000000015047466219876688855040 1e+30"},
        LogCase{{SoundCall::Kind::Fail, 0, 36.5f, 0.1f, 0, 0}, "0.000000 fail 36.5 0.1"}));

}  // namespace
}  // namespace tonalvia::replay
