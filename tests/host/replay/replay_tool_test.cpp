// The replay tool end to end: what a script's author relies on (errors, the end line and exit
// status, when commands run) and the exact form of the files it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <sstream>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

std::uint32_t be32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i]));
  };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}
std::uint32_t le32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i]));
  };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    static_cast<unsigned char>(s[at + 1]) << 8);
}

// ---- Errors ----------------------------------------------------------------------------------

struct BadScript {
  const char* script;
  int line;
};
class ReplayErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(ReplayErrors, AMalformedLineStopsTheReplayBeforeAnythingRuns) {
  ReplayRun run = runReplay(GetParam().script);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("line " + std::to_string(GetParam().line)), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  // Lines before the bad one did not run either.
  EXPECT_FALSE(fs::exists(run.file("early.png")));
  EXPECT_FALSE(fs::exists(run.file("early.wav")));
}

INSTANTIATE_TEST_SUITE_P(ReplayTool, ReplayErrors,
                         ::testing::Values(BadScript{"shot early.png\nwait 1\nwait x\n", 3},
                                           BadScript{"audio early.wav\nshot early.png\nkey NOPE",
                                                     3},
                                           BadScript{"final early.png\n# c\n\nfly 3\n", 4},
                                           BadScript{"shot early.png\nwait 1\nshot\n", 3}));

TEST(ReplayTool, WrongArgumentsAndAMissingScriptExitWithStatus2) {
  fs::path dir = makeTempDir("replay-args");
  auto none = runProcess({replayTool().string()}, dir, std::chrono::seconds(30));
  EXPECT_EQ(none.exitStatus, 2);
  EXPECT_NE(none.err.find("usage"), std::string::npos) << none.err;
  auto two = runProcess({replayTool().string(), "a", "b"}, dir, std::chrono::seconds(30));
  EXPECT_EQ(two.exitStatus, 2);
  auto missing = runProcess({replayTool().string(), "missing.txt"}, dir, std::chrono::seconds(30));
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.err.find("missing.txt"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
}

TEST(ReplayTool, AnOutputThatCannotBeWrittenIsReported) {
  ReplayRun run = runReplay("wait 1\nshot no/such/folder.png\n");
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("no/such/folder.png"), std::string::npos) << run.err;
}

// ---- How a run ends --------------------------------------------------------------------------

struct Ending {
  const char* script;
  bool withSettings;
  const char* out;
  int status;
};
class ReplayEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(ReplayEndings, PrintOneLineAndExitWithTheRightStatus) {
  const Ending& e = GetParam();
  ReplayRun run = e.withSettings ? runReplay(e.script) : runReplay(e.script, std::nullopt);
  EXPECT_EQ(run.out, e.out) << run.err;
  EXPECT_EQ(run.exitStatus, e.status) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    ReplayTool, ReplayEndings,
    ::testing::Values(
        // The script is worked through first: the program is stopped where it stands.
        Ending{"wait 5\n", true, "script ended at 5.000 s\n", 0},
        Ending{"", true, "script ended at 0.000 s\n", 0},
        Ending{"# nothing but a comment\n", true, "script ended at 0.000 s\n", 0},
        Ending{"wait 2.5\nshot a.png\n", true, "script ended at 2.500 s\n", 0},
        Ending{"wait 0.0001\nwait 0.0004\n", true, "script ended at 0.001 s\n", 0},
        // Item 9 ends the program; the lines after it are not run.
        Ending{"wait 5\nkey 9\nwait 10\nshot late.png\n", true, "program ended at 5.000 s\n", 0},
        // No settings file: the program refuses to start, with status 1.
        Ending{"wait 5\n", false, "program ended at 0.000 s\n", 1}));

TEST(ReplayTool, WhatTheProgramPrintsWhenItEndsGoesToStandardError) {
  ReplayRun run = runReplay("wait 5\n", std::nullopt);
  EXPECT_NE(run.err.find("Tonalvia.dat"), std::string::npos) << run.err;
}

TEST(ReplayTool, TheLinesAfterTheProgramsEndDoNotRun) {
  ReplayRun run = runReplay("wait 5\nkey 9\nwait 10\nshot late.png\naudio late.wav\n");
  EXPECT_FALSE(fs::exists(run.file("late.png")));
  EXPECT_FALSE(fs::exists(run.file("late.wav")));
}

TEST(ReplayTool, FinalShotsAreWrittenEitherWayWhereverTheLineStands) {
  ReplayRun byScript = runReplay("final f.png\nwait 5\nshot s.png\n");
  ASSERT_TRUE(fs::exists(byScript.file("f.png")));
  EXPECT_EQ(readShot(byScript.file("f.png")).pixels, readShot(byScript.file("s.png")).pixels);
  ReplayRun byProgram = runReplay("wait 5\nkey 9\nwait 1\nfinal f.png\n");
  EXPECT_TRUE(fs::exists(byProgram.file("f.png")));
  ReplayRun refused = runReplay("final f.png\nwait 1\n", std::nullopt);
  EXPECT_TRUE(fs::exists(refused.file("f.png")));
}

// ---- When commands run -----------------------------------------------------------------------

TEST(ReplayTool, AShotAtTimeZeroShowsTheStartScreen) {
  ReplayRun run = runReplay("shot zero.png\nwait 3.9\nshot later.png\nwait 0.3\nshot menu.png\n");
  Shot zero = readShot(run.file("zero.png"));
  std::set<std::uint8_t> colours(zero.pixels.begin(), zero.pixels.end());
  EXPECT_GT(colours.size(), 1u) << "the start screen is drawn before the program first waits";
  EXPECT_EQ(zero.pixels, readShot(run.file("later.png")).pixels);
  EXPECT_NE(zero.pixels, readShot(run.file("menu.png")).pixels);
}

TEST(ReplayTool, CommandsAtATimeRunBeforeTheProgramGoesOn) {
  // The key and the shot fall at the same time: the shot still shows the main menu, which the
  // program leaves only once it has read the key.
  ReplayRun run =
      runReplay("wait 5\nshot before.png\nkey 1\nshot same.png\nwait 0.5\nshot after.png\n");
  Shot before = readShot(run.file("before.png"));
  EXPECT_EQ(before.pixels, readShot(run.file("same.png")).pixels);
  EXPECT_NE(before.pixels, readShot(run.file("after.png")).pixels);
}

// ---- The files ---------------------------------------------------------------------------------

TEST(ReplayTool, ShotsAreIndexedPngsWithTheCurrentPalette) {
  ReplayRun run = runReplay("wait 5\nshot menu.png\n");
  std::string png = readFile(run.file("menu.png"));
  ASSERT_GT(png.size(), 8u + 25 + 12 + 48);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR first: 640 x 480, bit depth 8, colour type 3 (indexed), not interlaced.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(png, 16), 640u);
  EXPECT_EQ(be32(png, 20), 480u);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 3);
  EXPECT_EQ(png[28], 0);
  // Then the palette: 16 entries of 3 bytes.
  EXPECT_EQ(png.substr(37, 4), "PLTE");
  EXPECT_EQ(be32(png, 33), 48u);

  Shot shot = readShot(run.file("menu.png"));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  ASSERT_EQ(shot.palette.size(), 16u);
  for (const auto& entry : shot.palette)
    for (std::uint8_t channel : entry)
      EXPECT_TRUE(channel == 0x00 || channel == 0x55 || channel == 0xAA || channel == 0xFF);
  for (std::uint8_t index : shot.pixels) ASSERT_LT(index, 16);
  // The program shows index 0 light grey and index 6 black.
  EXPECT_EQ(shot.palette[0], (std::array<std::uint8_t, 3>{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(shot.palette[6], (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(ReplayTool, RecordingsAreFloatWavsWithExactlyTheSamplesOfTheirSpan) {
  // Sample n plays at n / 48000 s; a recording holds the samples that start within its span.
  ReplayRun run = runReplay("audio whole.wav\nwait 1\naudio part.wav\nwait 1.5\n");
  Wav whole = readWav(run.file("whole.wav"));
  EXPECT_EQ(whole.sampleRate, 48000);
  EXPECT_EQ(whole.samples.size(), 120000u);
  EXPECT_EQ(readWav(run.file("part.wav")).samples.size(), 72000u);

  std::string wav = readFile(run.file("whole.wav"));
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
  EXPECT_EQ(wav.substr(12, 4), "fmt ");
  EXPECT_EQ(le16(wav, 20), 3);        // IEEE float
  EXPECT_EQ(le16(wav, 22), 1);        // mono
  EXPECT_EQ(le32(wav, 24), 48000u);   // sample rate
  EXPECT_EQ(le32(wav, 28), 192000u);  // bytes per second
  EXPECT_EQ(le16(wav, 32), 4);        // bytes per sample
  EXPECT_EQ(le16(wav, 34), 32);       // bits per sample
  std::size_t data = wav.find("data");
  ASSERT_NE(data, std::string::npos);
  EXPECT_EQ(le32(wav, data + 4), 120000u * 4);
  EXPECT_EQ(wav.size(), data + 8 + 120000u * 4);
}

TEST(ReplayTool, ARecordingIsCompleteWhenTheProgramEndsByItself) {
  ReplayRun run = runReplay("audio a.wav\nwait 5\nkey 9\nwait 10\n");
  ASSERT_EQ(run.exitStatus, 0);
  std::string wav = readFile(run.file("a.wav"));
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  // The program ended just after reading the key at 5 s: the samples that start before then.
  EXPECT_EQ(run.out, "program ended at 5.000 s\n");
  auto samples = readWav(run.file("a.wav")).samples.size();
  EXPECT_GE(samples, 240000u);
  EXPECT_LE(samples, 240024u);
}

// The first pass of a hearing test: the instruction screen, ENTER, the sweep, ENTER.
constexpr const char* kFirstPass =
    "audio sweep.wav\n"
    "wait 4.5\n"
    "key 1\n"
    "wait 0.5\n"
    "shot instructions.png\n"
    "tones tones.txt\n"
    "key ENTER\n"
    "wait 6\n"
    "shot sweep.png\n"
    "key ENTER\n"
    "wait 1\n"
    "shot pass1.png\n";

TEST(ReplayTool, TheToneLogHasOneLineOfTheExactFormPerCall) {
  ReplayRun run = runReplay(kFirstPass);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::istringstream log(readFile(run.file("tones.txt")));
  const std::regex form(
      R"((\d+)\.(\d{6}) (sound (\d+) (\S+) (\d+) (\d+)|off|beep|fail -?\d+ \S+))");
  std::string line;
  std::vector<std::string> lines;
  double last = 0;
  while (std::getline(log, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    double t = std::stod(m[1].str() + "." + m[2].str());
    EXPECT_GE(t, last) << line;
    EXPECT_GE(t, 5.0) << "logged before the tones line";
    last = t;
    if (m[4].matched) {
      int hz = std::stoi(m[4]);
      EXPECT_EQ(std::stoi(m[6]), 1193182 / hz) << line;
    }
    lines.push_back(line);
  }
  ASSERT_GT(lines.size(), 1000u) << "a sweep queues a tone per step";
  // The sweep starts at 20000 Hz with tones of 0.01 ticks, one tone unit each.
  EXPECT_NE(lines.front().find(" sound 20000 0.01 59 1"), std::string::npos) << lines.front();
}

TEST(ReplayTool, TheSameScriptGivesByteIdenticalOutputs) {
  ReplayRun first = runReplay(kFirstPass);
  ReplayRun second = runReplay(kFirstPass);
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  for (const char* name :
       {"sweep.wav", "tones.txt", "instructions.png", "sweep.png", "pass1.png"}) {
    std::string a = readFile(first.file(name)), b = readFile(second.file(name));
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_TRUE(a == b) << name << " differs between two runs";
  }
}

}  // namespace
}  // namespace tonalvia::test
