// The window's sound through a sound server as a desktop runs it: PulseAudio of the test's own
// with one null sink, reachable only through a socket in the test's folder, recorded from the
// sink's monitor. One case per sink spec (the server's default s16le 44100 Hz among them): the
// program opens its stream at the sink's own spec, so nothing resamples; a pass that nobody
// answers is clean, lasts exactly its tone units and sounds as loud at 20 kHz as at 3 kHz; a tone
// after a rest (the device let go) is whole from its first sample. A sink slower than the
// program's lowest rate is converted, and the program says so.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <sstream>
#include <thread>

#include "support/spectrum.h"
#include "support/test_support.h"
#include "support/window_harness.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct SinkSpec {
  const char* format;  // PulseAudio's name
  int rate;
  double belowBoundDb;  // a pass's energy below 2500 Hz: 16 bits leave a floor near -100.5 dB
};
void PrintTo(const SinkSpec& s, std::ostream* out) {
  *out << s.format << " " << s.rate << " Hz";
}

// A PulseAudio server with one null sink of the given spec, and parec on its monitor.
class SoundServer {
 public:
  bool start(const fs::path& dir, const SinkSpec& spec, std::string& skip) {
    dir_ = dir / "pulse";
    spec_ = spec;
    fs::create_directories(dir_);
    const auto pulse = findProgram("pulseaudio"), pactlPath = findProgram("pactl"),
               parecPath = findProgram("parec");
    if (!pulse || !pactlPath || !parecPath) {
      skip = "pulseaudio and pulseaudio-utils are not installed";
      return false;
    }
    pactl_ = *pactlPath;
    parec_ = *parecPath;
    socket_ = dir_ / "native";
    server_.emplace(
        std::vector<std::string>{
            pulse->string(), "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--disallow-exit", "-F", "/dev/null",
            std::string("--load=module-null-sink sink_name=tonalvia format=") + spec.format +
                " rate=" + std::to_string(spec.rate) + " channels=2",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()},
        dir_, dir_ / "server.log", ownEnv());
    for (int i = 0; i < 100; ++i) {
      if (pactl({"info"}).exitStatus == 0) return true;
      if (!server_->running()) break;
      std::this_thread::sleep_for(100ms);
    }
    skip = "PulseAudio did not start: " + readFile(dir_ / "server.log");
    return false;
  }

  // What a client needs to reach the server (and no other).
  std::vector<std::string> clientEnv() const {
    return {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:" + socket_.string()};
  }

  // The sample spec of the one stream playing into the sink ("s16le 2ch 44100Hz"); empty when
  // none plays.
  std::string streamSpec() {
    const ProcessResult r = pactl({"list", "short", "sink-inputs"});
    std::istringstream lines(r.out);
    std::string line;
    if (!std::getline(lines, line)) return {};
    return line.substr(line.find_last_of('\t') + 1);
  }
  std::string sinkSpec() const {
    return std::string(spec_.format) + " 2ch " + std::to_string(spec_.rate) + "Hz";
  }

  // Records the monitor, 32-bit float at the sink's rate, until stopRecording(): the left
  // channel (the program plays to both ears alike).
  void startRecording() {
    recording_ = dir_ / "monitor.raw";
    recorder_.emplace(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "exec \"$0\" -d tonalvia.monitor --raw "
                                 "--format=float32le --rate=\"$1\" --channels=2 "
                                 "--latency-msec=200 >\"$2\"",
                                 parec_.string(), std::to_string(spec_.rate), recording_.string()},
        dir_, dir_ / "parec.log", ownEnv());
  }
  std::vector<float> stopRecording() {
    // What was just played passes through the sink first.
    std::this_thread::sleep_for(300ms);
    recorder_->signal(SIGINT);
    recorder_->wait(5s);
    recorder_.reset();
    const std::string raw = readFile(recording_);
    std::vector<float> left(raw.size() / 8);
    for (std::size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], raw.data() + 8 * i, 4);
    return left;
  }

  std::string log() { return readFile(dir_ / "server.log"); }

 private:
  std::vector<std::string> ownEnv() const {
    return {"HOME=" + dir_.string(), "XDG_RUNTIME_DIR=" + dir_.string(),
            "PULSE_SERVER=unix:" + socket_.string()};
  }
  ProcessResult pactl(std::vector<std::string> args) {
    args.insert(args.begin(), pactl_.string());
    return runProcess(args, dir_, 10s, ownEnv());
  }

  fs::path dir_, socket_, recording_, pactl_, parec_;
  SinkSpec spec_{};
  std::optional<Child> server_;
  std::optional<Child> recorder_;
};

// Runs of sound separated by at least `gap` samples of exact silence: [begin, end).
struct Span {
  std::size_t begin, end;
  std::size_t length() const { return end - begin; }
};

std::vector<Span> soundSpans(const std::vector<float>& x, std::size_t gap) {
  std::vector<Span> spans;
  std::size_t i = 0;
  while (i < x.size()) {
    while (i < x.size() && x[i] == 0) ++i;
    if (i == x.size()) break;
    Span s{i, i + 1};
    for (std::size_t zeros = 0; i < x.size() && zeros < gap; ++i) {
      if (x[i] != 0) {
        zeros = 0;
        s.end = i + 1;
      } else {
        ++zeros;
      }
    }
    spans.push_back(s);
  }
  return spans;
}

// The level of a piece of the recording, in dB of full scale: its energy below `hz` (the
// fundamental of a square wave, without its upper partials) as the RMS of a sine.
double levelDb(const std::vector<float>& x, std::size_t from, std::size_t to, int rate, double hz) {
  const std::vector<float> piece(x.begin() + static_cast<std::ptrdiff_t>(from),
                                 x.begin() + static_cast<std::ptrdiff_t>(to));
  double energy = 0;
  for (float v : piece) energy += static_cast<double>(v) * v;
  energy /= static_cast<double>(piece.size());
  return 10 * std::log10(energy) + energyBelowDb(piece, rate, hz) + 10 * std::log10(2.0);
}

// The spans as times and lengths, for a failure's message.
std::string describe(const std::vector<Span>& spans, int rate) {
  std::ostringstream out;
  out << "sound at";
  for (const Span& s : spans)
    out << " " << static_cast<double>(s.begin) / rate << " s for "
        << 1000.0 * static_cast<double>(s.length()) / rate << " ms,";
  return out.str();
}

class SoundServerTest : public ::testing::TestWithParam<SinkSpec> {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("sound-server");
    std::string skip;
    if (!x_.start(dir_, 1600, 1200, skip)) GTEST_SKIP() << skip;
    if (!pulse_.start(dir_, GetParam(), skip)) GTEST_SKIP() << skip;
    writeFile(dir_ / "Tonalvia.dat", deliveredSettings());
  }

  // The program at its main menu, focused, its sound going to the server.
  void startAtMainMenu() {
    std::vector<std::string> env = pulse_.clientEnv();
    if (!std::getenv("LSAN_OPTIONS")) env.push_back("LSAN_OPTIONS=detect_leaks=0");
    std::string error;
    ASSERT_TRUE(x_.launch(env, error)) << error;
    const ReplayRun menu = runReplay("wait 4.5\nshot menu.png\n");
    ASSERT_TRUE(x_.waitFor(readShot(menu.file("menu.png")), 30s)) << x_.programLog();
    ASSERT_TRUE(x_.xdotool({"windowfocus", "--sync", "%w"}));
  }

  int rate() const { return GetParam().rate; }
  double samplesPerUnit() const { return rate() * 2048.0 / 1193180; }

  fs::path dir_;
  WindowHarness x_;
  SoundServer pulse_;
};

TEST_P(SoundServerTest, APassIsPlayedAtTheSinksSpecCleanOnTimeAndEquallyLoud) {
  startAtMainMenu();
  pulse_.startRecording();
  ASSERT_TRUE(x_.xdotool({"type", "1"}));
  std::this_thread::sleep_for(1s);
  // The pass starts after the device has rested since the main menu appeared.
  ASSERT_TRUE(x_.xdotool({"key", "Return"}));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(pulse_.streamSpec(), pulse_.sinkSpec()) << "the stream is resampled or converted";
  // The sweep lasts 17001 tone units (29.2 s), the error screen's beep follows.
  std::this_thread::sleep_for(31s);
  const std::vector<float> x = pulse_.stopRecording();
  EXPECT_EQ(x_.programLog().find("converted"), std::string::npos) << x_.programLog();

  const std::vector<Span> spans = soundSpans(x, static_cast<std::size_t>(rate() / 100));
  const auto sweep = std::max_element(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.length() < b.length();
  });
  ASSERT_NE(sweep, spans.end()) << "nothing was heard; " << x_.programLog() << pulse_.log();
  // On time: exactly its tone units with the beep, give or take the ramps' first and last
  // samples, which 16 bits round to silence.
  const double expected = (17001 + 144) * samplesPerUnit();
  RecordProperty("pass_samples_off", std::to_string(sweep->length() - expected));
  EXPECT_NEAR(static_cast<double>(sweep->length()), expected, rate() / 2000.0)
      << "gaps of 4 samples or more in it: "
      << describe(soundSpans(std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(sweep->begin),
                                                x.begin() + static_cast<std::ptrdiff_t>(sweep->end)),
                             4),
                  rate());
  EXPECT_EQ(spans.size(), 1u) << "more than the pass was heard: a gap in it, or a blip; "
                              << describe(spans, rate());

  // Below 2500 Hz lies nothing a tone of the sweep contains: gaps, clicks and a resampler's
  // artefacts do. The sweep alone, its last 0.1 s faded out so that the cut adds nothing.
  const auto length = static_cast<std::size_t>(17001 * samplesPerUnit());
  ASSERT_LE(sweep->begin + length, x.size());
  std::vector<float> alone(x.begin() + static_cast<std::ptrdiff_t>(sweep->begin),
                           x.begin() + static_cast<std::ptrdiff_t>(sweep->begin + length));
  const std::size_t fade = static_cast<std::size_t>(rate() / 10);
  for (std::size_t i = 0; i < fade; ++i)
    alone[length - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / fade));
  const double below = energyBelowDb(alone, rate(), 2500);
  RecordProperty("below_2500_Hz_dB", std::to_string(below));
  EXPECT_LE(below, GetParam().belowBoundDb);

  // The fundamental's level in the first quarter second (20 kHz, nothing above it) and in the
  // last (about 3.1 kHz, its partials above 6 kHz left out).
  const std::size_t quarter = static_cast<std::size_t>(rate() / 4), ramp = quarter / 25;
  const double top =
      levelDb(x, sweep->begin + ramp, sweep->begin + ramp + quarter, rate(), 0.5 * rate());
  const double bottom = levelDb(x, sweep->begin + length - ramp - quarter,
                                sweep->begin + length - ramp, rate(), 6000);
  RecordProperty("top_dBFS", std::to_string(top));
  RecordProperty("bottom_dBFS", std::to_string(bottom));
  EXPECT_NEAR(top, bottom, 0.5) << "the top of the sweep is rolled off";
  // 4/pi * 0.35 of full scale, as the synthesiser makes it.
  EXPECT_NEAR(bottom, 20 * std::log10(4 / std::numbers::pi * 0.35), 0.5);
}

// The generator's tone, twice, each after more than 3 s without a tone (the device let go): each
// is one run of sound from its first sample, rising along its ramp, without a gap.
TEST_P(SoundServerTest, TheFirstToneAfterARestIsWhole) {
  startAtMainMenu();
  ASSERT_TRUE(x_.xdotool({"type", "3"}));
  pulse_.startRecording();
  std::this_thread::sleep_for(4s);
  for (int i = 0; i < 2; ++i) {
    if (i > 0) std::this_thread::sleep_for(4s);
    // An arrow up sounds the tone until the next key; an arrow right only ends it.
    ASSERT_TRUE(x_.xdotool({"key", "Up"}));
    std::this_thread::sleep_for(1s);
    if (i == 0) {
      EXPECT_EQ(pulse_.streamSpec(), pulse_.sinkSpec());
    }
    ASSERT_TRUE(x_.xdotool({"key", "Right"}));
  }
  const std::vector<float> x = pulse_.stopRecording();

  const std::vector<Span> spans = soundSpans(x, static_cast<std::size_t>(rate() / 2000));
  ASSERT_EQ(spans.size(), 2u) << "two tones, each without a gap of 0.5 ms or more; "
                              << describe(spans, rate());
  for (const Span& s : spans) {
    std::ostringstream where;
    where << "the tone at " << static_cast<double>(s.begin) / rate() << " s";
    // About the second between the keys (the keys' own delays aside).
    EXPECT_GT(s.length(), static_cast<std::size_t>(rate() * 0.8)) << where.str();
    float peak = 0, first = 0;
    for (std::size_t i = s.begin; i < s.end; ++i) peak = std::max(peak, std::abs(x[i]));
    // The ramp takes 4 ms: a quarter of the way up its gain is 0.15.
    for (std::size_t i = s.begin; i < s.begin + static_cast<std::size_t>(rate() / 1000); ++i)
      first = std::max(first, std::abs(x[i]));
    RecordProperty("first_ms_share", std::to_string(first / peak));
    EXPECT_LT(first, 0.2f * peak) << where.str() << " starts cut off";
  }
}

INSTANTIATE_TEST_SUITE_P(Sinks, SoundServerTest,
                         ::testing::Values(SinkSpec{"float32le", 48000, -100},
                                           SinkSpec{"s16le", 44100, -98},
                                           SinkSpec{"s16le", 96000, -98}),
                         [](const ::testing::TestParamInfo<SinkSpec>& sink) {
                           return std::string(sink.param.format) + "_" +
                                  std::to_string(sink.param.rate);
                         });

}  // namespace
}  // namespace tonalvia::test
