// The sound device going away while the program runs and coming back, and a device that rests
// while nothing plays: SDL's device events pushed into the window host in this process (SDL's
// dummy video driver, its disk audio driver recording into a file). A recording itself never
// rests: opening the disk driver again would start its file afresh.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "console/console.h"
#include "host/sdl/window_host.h"
#include "support/test_support.h"

namespace tonalvia::sdl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The window host, keeping the tone queue the console handed it.
class ObservedHost : public WindowHost {
 public:
  void attach(const Attachment& pc) override {
    WindowHost::attach(pc);
    tones = &pc.tones;
  }
  ToneQueue* tones = nullptr;
};

class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::makeTempDir("audio-device");
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", (dir_ / "audio.raw").c_str(), 1);
    std::string error;
    ASSERT_TRUE(host_.open(error)) << error;
    ASSERT_NE(host_.audioDevice(), 0u) << "the disk driver is a device";
    pc_.emplace(host_);
  }
  void TearDown() override {
    // As the program's end does: the sound stops before the console goes.
    if (pc_) host_.finish(ProgramEnd{0, true});
    pc_.reset();
  }

  void pushDeviceEvent(Uint32 type, Uint32 which, bool capture = false) {
    SDL_Event e{};
    e.type = type;
    e.adevice.which = which;
    e.adevice.iscapture = capture ? 1 : 0;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // The program pauses (in whole clock ticks); the host looks at its events meanwhile.
  void pause(double seconds) { ASSERT_TRUE(pc_->delay(static_cast<Number>(seconds))); }
  // Whether the recording holds anything but silence.
  bool recordedSound() {
    const std::string raw = test::readFile(dir_ / "audio.raw");
    return raw.find_first_not_of('\0') != std::string::npos;
  }
  std::uintmax_t recorded() {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(dir_ / "audio.raw", ec);
    return ec ? 0 : size;
  }

  fs::path dir_;
  ObservedHost host_;
  std::optional<Console> pc_;
};

TEST_F(AudioDevice, GoneWhilePlayingTheProgramKeepsItsTimeAndPlaysOnWhenOneIsBack) {
  EXPECT_EQ(host_.title(), "Tonalvia");
  const auto start = Clock::now();
  ASSERT_TRUE(pc_->sound(1000, 91.0324f));  // 5 s
  pause(1);
  EXPECT_TRUE(recordedSound());

  pushDeviceEvent(SDL_AUDIODEVICEREMOVED, host_.audioDevice());
  pause(0.1);
  EXPECT_EQ(host_.audioDevice(), 0u);
  EXPECT_EQ(host_.title(), "Tonalvia — Ton aus");
  const std::uintmax_t atRemoval = recorded();
  pause(0.5);
  EXPECT_EQ(recorded(), atRemoval) << "sound went on after the device had gone";

  // The tone ends when it would have with the device: the program's own clock took over.
  while (host_.tones->size() > 0 && Clock::now() - start < std::chrono::seconds(10)) pause(0.06);
  const double ended = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GT(ended, 4.5);
  EXPECT_LT(ended, 5.6);

  // Any device that turns up is the default one for a program without sound.
  pushDeviceEvent(SDL_AUDIODEVICEADDED, 0);
  pause(0.1);
  EXPECT_NE(host_.audioDevice(), 0u);
  EXPECT_EQ(host_.title(), "Tonalvia");
  ASSERT_TRUE(pc_->sound(1000, 18.2f));
  pause(0.3);
  const std::uintmax_t playing = recorded();
  pause(0.3);
  EXPECT_GT(recorded(), playing) << "the new device does not play";
}

TEST_F(AudioDevice, ARecordingNeverRests) {
  ASSERT_TRUE(pc_->sound(1000, 1));
  pause(3.5);
  EXPECT_NE(host_.audioDevice(), 0u);
}

TEST_F(AudioDevice, OtherDevicesComingAndGoingChangeNothing) {
  const SDL_AudioDeviceID device = host_.audioDevice();
  pushDeviceEvent(SDL_AUDIODEVICEREMOVED, device + 7);
  pushDeviceEvent(SDL_AUDIODEVICEREMOVED, device, true);  // a microphone with the same number
  pushDeviceEvent(SDL_AUDIODEVICEADDED, 3);
  pause(0.1);
  EXPECT_EQ(host_.audioDevice(), device);
  EXPECT_EQ(host_.title(), "Tonalvia");
}

TEST_F(AudioDevice, RestsWhileNothingPlaysAndWakesForTheNextTone) {
  host_.audio().letRecordingRest();
  ASSERT_TRUE(pc_->sound(1000, 1));
  pause(3.5);
  // Let go after 3 s without a tone; sound is still on as far as the user is concerned.
  EXPECT_EQ(host_.audioDevice(), 0u);
  EXPECT_EQ(host_.title(), "Tonalvia");
  const std::uintmax_t resting = recorded();
  pause(0.3);
  EXPECT_EQ(recorded(), resting);
  ASSERT_TRUE(pc_->sound(1000, 1));
  EXPECT_NE(host_.audioDevice(), 0u) << "the tone found no device";
  pause(0.3);
  EXPECT_GT(recorded(), 0u);
}

}  // namespace
}  // namespace tonalvia::sdl
