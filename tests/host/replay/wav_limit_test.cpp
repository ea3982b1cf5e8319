// Recordings at the size limit of a WAV file (4 GiB: its sizes are 32 bits), checked with a
// smaller limit so that nothing near 4 GiB is written: the file is finished there, complete and
// valid, the tool says so, and its exit status is 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "console/console.h"
#include "host/replay/replay_host.h"
#include "media/wav_file.h"
#include "support/test_support.h"

namespace tonalvia::replay {
namespace {

namespace fs = std::filesystem;

std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(WavLimit, IsTheLargestRecordingWhoseSizesFit32Bits) {
  constexpr std::uint64_t kHeader = 58;  // RIFF, fmt with extension size, fact, data header
  const std::uint64_t riffSize = kHeader - 8 + 4 * media::WavWriter::kMaxSamples;
  EXPECT_LE(riffSize, 0xFFFFFFFFu);
  EXPECT_GT(riffSize + 4 * 3, 0xFFFFFFFFu);  // within a few samples of the most that fits
}

TEST(WavLimit, WriterStopsAtItsLimitAndLeavesAValidFile) {
  const fs::path dir = test::makeTempDir("wav-limit");
  media::WavWriter wav(100);
  std::string error;
  ASSERT_TRUE(wav.open(dir / "a.wav", 48000, error));
  const std::vector<float> samples(60, 0.25f);
  wav.write(samples.data(), samples.size());
  EXPECT_FALSE(wav.full());
  wav.write(samples.data(), samples.size());
  EXPECT_TRUE(wav.full());
  ASSERT_TRUE(wav.close(error)) << error;
  const std::string bytes = test::readFile(dir / "a.wav");
  EXPECT_EQ(bytes.size(), 58u + 400u);
  EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(test::readWav(dir / "a.wav").samples, std::vector<float>(100, 0.25f));
}

TEST(WavLimit, TheToolEndsTheRecordingSaysSoAndExitsWith2) {
  const fs::path dir = test::makeTempDir("wav-limit-host");
  const fs::path file = dir / "a.wav";
  Script script = std::get<Script>(parseScript("wait 0.5\naudio " + file.string() + "\nwait 1\n"));
  ReplayHost host(std::move(script));
  host.limitRecordings(4800);  // 0.1 s
  Console pc(host);
  ::testing::internal::CaptureStderr();
  int status = -1;
  try {
    host.waitUntil(2 * kTimePerSecond);
  } catch (const ProgramEnd& end) {
    ::testing::internal::CaptureStdout();
    status = host.finish(end);
    ::testing::internal::GetCapturedStdout();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, "tonalvia-replay: audio " + file.string() +
                     ": a WAV file holds at most 4 GiB (6 h 12 min 49 s of sound); the recording "
                     "ends there\n");
  EXPECT_EQ(test::readWav(file).samples.size(), 4800u);
}

}  // namespace
}  // namespace tonalvia::replay
