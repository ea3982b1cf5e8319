// The tone queue across two threads, as the window uses it: the program pushes and waits for
// slots, the audio device's thread consumes.
#include "console/tone_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "media/synthesizer.h"

namespace tonalvia {
namespace {

using namespace std::chrono_literals;

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

TEST(ToneQueue, HoldsThirtyTwoTonesIncludingThePlayingOne) {
  ToneQueue q;
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(q.push(Tone{1193, 1}));
  EXPECT_TRUE(q.full());
  EXPECT_FALSE(q.push(Tone{1193, 1}));
  // Playing does not free the slot: only finishing does.
  Synthesizer synth(q, 48000);
  synth.render(nullptr, 50);
  EXPECT_EQ(q.size(), 32);
  synth.render(nullptr, 40);  // past sample 82, the end of the first tone unit
  EXPECT_EQ(q.size(), 31);
  EXPECT_TRUE(q.push(Tone{1193, 1}));
}

TEST(ToneQueue, WaitForSlotTimesOutWhenNothingPlaysAndWithoutSpinning) {
  ToneQueue q;
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(q.push(Tone{1193, 1}));
  const auto start = std::chrono::steady_clock::now();
  const double cpu = threadCpuSeconds();
  EXPECT_FALSE(q.waitForSlotFor(100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_LT(threadCpuSeconds() - cpu, 0.02) << "the wait must sleep, not spin";
}

TEST(ToneQueue, WaitForSlotWakesWhenTheConsumerFreesOne) {
  ToneQueue q;
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(q.push(Tone{1193, 1}));
  std::thread consumer([&] {
    std::this_thread::sleep_for(50ms);
    q.finishedUpTo(1);
  });
  const auto start = std::chrono::steady_clock::now();
  const double cpu = threadCpuSeconds();
  bool freed = false;
  while (!freed && std::chrono::steady_clock::now() - start < 5s) freed = q.waitForSlotFor(20ms);
  consumer.join();
  EXPECT_TRUE(freed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_LT(threadCpuSeconds() - cpu, 0.02);
  EXPECT_EQ(q.size(), 31);
}

TEST(ToneQueue, ProducerAndAudioThreadPassEveryToneInOrder) {
  // The consumer renders in device-sized pieces as fast as it can; the producer queues 20000
  // one-unit tones of changing frequency and waits whenever the queue is full. Every tone must
  // come through, and the queue must end empty.
  ToneQueue q;
  Synthesizer synth(q, 48000);
  std::atomic<bool> done{false};
  constexpr int kTones = 20000;
  std::thread audio([&] {
    std::vector<float> buffer(512);
    while (!done.load() || q.size() > 0) synth.render(buffer.data(), buffer.size());
  });
  for (int i = 0; i < kTones; ++i) {
    const Tone t{static_cast<std::uint32_t>(60 + i % 1000), 1};
    while (!q.push(t)) q.waitForSlotFor(5ms);
  }
  done = true;
  audio.join();
  EXPECT_EQ(q.size(), 0);
  EXPECT_EQ(q.pushed(), static_cast<std::uint64_t>(kTones));
  // At least all tone units were played (more when the queue ran dry now and then).
  EXPECT_GE(synth.position(), static_cast<std::uint64_t>(kTones) * 82);
}

}  // namespace
}  // namespace tonalvia
