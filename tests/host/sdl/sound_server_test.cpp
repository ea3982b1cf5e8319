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

// A PulseAudio server with a null sink of the given spec as its default, and parec on the
// default sink's monitor.
class SoundServer {
 public:
  bool start(const fs::path& dir, const SinkSpec& spec, std::string& skip) {
    dir_ = dir / "pulse";
    spec_ = spec;
    sink_ = "tonalvia";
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

  // Another null sink, the default from now on (as a device plugged in becomes).
  bool addDefaultSink(const std::string& name, const SinkSpec& spec) {
    if (pactl({"load-module", "module-null-sink", "sink_name=" + name,
               std::string("format=") + spec.format, "rate=" + std::to_string(spec.rate),
               "channels=2", "sink_properties=device.description=" + name})
            .exitStatus != 0)
      return false;
    sink_ = name;
    spec_ = spec;
    return pactl({"set-default-sink", name}).exitStatus == 0;
  }

  // Records the monitor, 32-bit float at the sink's rate, until stopRecording(): the left
  // channel (the program plays to both ears alike). parec writes nothing of its first second or
  // two (the idle sink's monitor gives it holes): sound that counts comes 3 s later.
  void startRecording() {
    recording_ = dir_ / "monitor.raw";
    recorder_.emplace(std::vector<std::string>{"/bin/sh", "-c",
                                               "exec \"$0\" -d \"$1\".monitor --raw "
                                               "--format=float32le --rate=\"$2\" --channels=2 "
                                               "--latency-msec=200 >\"$3\"",
                                               parec_.string(), sink_, std::to_string(spec_.rate),
                                               recording_.string()},
                      dir_, dir_ / "parec.log", ownEnv());
  }
  std::vector<float> stopRecording() {
    // What was just played passes through the sink first. A sink with no stream renders its
    // monitor in long blocks, and what parec has not written when it is stopped is lost.
    std::this_thread::sleep_for(1s);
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
  std::string sink_;  // the default sink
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

class ServerRun : public ::testing::Test {
 protected:
  virtual SinkSpec firstSink() const = 0;
  void SetUp() override {
    dir_ = makeTempDir("sound-server");
    std::string skip;
    if (!x_.start(dir_, 1600, 1200, skip)) GTEST_SKIP() << skip;
    if (!pulse_.start(dir_, firstSink(), skip)) GTEST_SKIP() << skip;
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

  // The generator's tone from an arrow up to an arrow right, for about a second.
  void generatorTone() {
    ASSERT_TRUE(x_.xdotool({"key", "Up"}));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(x_.xdotool({"key", "Right"}));
  }

  // Every run of sound in the recording `x` is one tone heard whole: about the second between
  // the keys (their own delays aside), rising along its 4 ms ramp from its first sample, without a
  // gap of 0.5 ms; `tones` of them.
  void expectWholeTones(const std::vector<float>& x, int rate, std::size_t tones) {
    const std::vector<Span> spans = soundSpans(x, static_cast<std::size_t>(rate / 2000));
    ASSERT_EQ(spans.size(), tones)
        << "tones without a gap of 0.5 ms or more; " << describe(spans, rate);
    for (const Span& s : spans) {
      std::ostringstream where;
      where << "the tone at " << static_cast<double>(s.begin) / rate << " s";
      EXPECT_GT(s.length(), static_cast<std::size_t>(rate * 0.8)) << where.str();
      float peak = 0, first = 0;
      for (std::size_t i = s.begin; i < s.end; ++i) peak = std::max(peak, std::abs(x[i]));
      // A quarter of the way up the ramp, its gain is 0.15.
      for (std::size_t i = s.begin; i < s.begin + static_cast<std::size_t>(rate / 1000); ++i)
        first = std::max(first, std::abs(x[i]));
      RecordProperty("first_ms_share", std::to_string(first / peak));
      EXPECT_LT(first, 0.2f * peak) << where.str() << " starts cut off";
    }
  }

  fs::path dir_;
  WindowHarness x_;
  SoundServer pulse_;
};

class SoundServerTest : public ServerRun, public ::testing::WithParamInterface<SinkSpec> {
 protected:
  SinkSpec firstSink() const override { return GetParam(); }
  int rate() const { return GetParam().rate; }
  double samplesPerUnit() const { return rate() * 2048.0 / 1193180; }
};

// Runs of 8 or more samples of exact silence between the first sound of the recording and its
// last: where the server found no samples of the stream in time and played silence. The
// synthesiser never falls silent without its fade, so these come from a machine too busy to
// run the device's thread in time, not from the program.
int underruns(const std::vector<float>& x) {
  const auto first = std::find_if(x.begin(), x.end(), [](float v) { return v != 0; });
  const auto last = std::find_if(x.rbegin(), x.rend(), [](float v) { return v != 0; }).base();
  int runs = 0;
  std::size_t zeros = 0;
  for (auto i = first; i < last; ++i) {
    if (*i == 0) {
      if (++zeros == 8) ++runs;
    } else {
      zeros = 0;
    }
  }
  return runs;
}

TEST_P(SoundServerTest, APassIsPlayedAtTheSinksSpecCleanOnTimeAndEquallyLoud) {
  startAtMainMenu();
  std::vector<float> x;
  // From the main menu, and from the error screen the unanswered pass ends in: a second try only
  // where the first one ran into the server's underruns.
  for (int attempt = 0; attempt < 2; ++attempt) {
    pulse_.startRecording();
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(x_.xdotool({"type", "1"}));
    std::this_thread::sleep_for(1s);
    // The pass starts after the device has rested since the main menu appeared.
    ASSERT_TRUE(x_.xdotool({"key", "Return"}));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(pulse_.streamSpec(), pulse_.sinkSpec()) << "the stream is resampled or converted";
    // The sweep lasts 17001 tone units (29.2 s), the error screen's beep follows.
    std::this_thread::sleep_for(31s);
    x = pulse_.stopRecording();
    const int gaps = underruns(x);
    RecordProperty("underruns_" + std::to_string(attempt + 1), gaps);
    if (gaps == 0) break;
  }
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
      << describe(
             soundSpans(std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(sweep->begin),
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

// The generator's tone, twice, each after more than 3 s without a tone (the device let go).
TEST_P(SoundServerTest, TheFirstToneAfterARestIsWhole) {
  startAtMainMenu();
  ASSERT_TRUE(x_.xdotool({"type", "3"}));
  pulse_.startRecording();
  std::this_thread::sleep_for(4s);
  ASSERT_NO_FATAL_FAILURE(generatorTone());
  std::this_thread::sleep_for(4s);
  ASSERT_TRUE(x_.xdotool({"key", "Up"}));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(pulse_.streamSpec(), pulse_.sinkSpec());
  ASSERT_TRUE(x_.xdotool({"key", "Right"}));
  expectWholeTones(pulse_.stopRecording(), rate(), 2);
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

namespace tonalvia::test {
namespace {

// The device is asked again whenever it is opened: after a rest, a new default sink of another
// spec gets a stream of its own spec, and the tone on it is whole.
class NewDefaultSink : public ServerRun {
 protected:
  SinkSpec firstSink() const override { return {"float32le", 48000, -100}; }
};

TEST_F(NewDefaultSink, TheDeviceOpenedAfterARestPlaysAtItsSpec) {
  startAtMainMenu();
  ASSERT_TRUE(x_.xdotool({"type", "3"}));
  std::this_thread::sleep_for(500ms);
  ASSERT_NO_FATAL_FAILURE(generatorTone());
  // Plugged in while the device rests (a stream moved to an idle sink would take it to its own
  // rate, 48000 Hz, as PulseAudio switches idle sinks to avoid resampling).
  std::this_thread::sleep_for(3500ms);
  const SinkSpec other{"s16le", 44100, -98};
  ASSERT_TRUE(pulse_.addDefaultSink("other", other));
  pulse_.startRecording();
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(x_.xdotool({"key", "Up"}));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(pulse_.streamSpec(), "s16le 2ch 44100Hz");
  ASSERT_TRUE(x_.xdotool({"key", "Right"}));
  expectWholeTones(pulse_.stopRecording(), other.rate, 1);
}

// A sink slower than the program's lowest rate, in a format it cannot write: opened at 32000 Hz
// in 16 bits, converted by the server, and said so once on standard error.
class SlowSink : public ServerRun {
 protected:
  SinkSpec firstSink() const override { return {"u8", 22050, 0}; }
};

TEST_F(SlowSink, IsConvertedAndSaidSo) {
  startAtMainMenu();
  ASSERT_TRUE(x_.xdotool({"type", "3"}));
  pulse_.startRecording();
  std::this_thread::sleep_for(4s);
  ASSERT_TRUE(x_.xdotool({"key", "Up"}));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(pulse_.streamSpec(), "s16le 2ch 32000Hz");
  ASSERT_TRUE(x_.xdotool({"key", "Right"}));
  const std::vector<float> x = pulse_.stopRecording();
  const std::string log = x_.programLog();
  const std::string line =
      "tonalvia: the audio device plays 22050 Hz u8; the sound is made at 32000 Hz s16le and "
      "converted\n";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "said more than once: " << log;
  // Heard for as long as the keys say, without a gap.
  const std::vector<Span> spans = soundSpans(x, 22050 / 100);
  ASSERT_EQ(spans.size(), 1u) << describe(spans, 22050);
  EXPECT_GT(spans[0].length(), 22050 * 0.8);
}

}  // namespace
}  // namespace tonalvia::test
