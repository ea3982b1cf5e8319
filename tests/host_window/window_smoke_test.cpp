// The window program under a virtual X display: it shows what the replay tool shows for the same
// keys, and ends at once, writing nothing, when it is told to close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::optional<fs::path> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path p = fs::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

// A child process that runs alongside the test and is killed when the test is done with it.
class Child {
 public:
  // stdout and stderr go to `log`; `keepFd` (if >= 0) stays open in the child.
  Child(const std::vector<std::string>& args, const fs::path& dir, const fs::path& log,
        int keepFd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in >= 0) ::dup2(in, 0);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      wait(5s);
    }
  }
  bool running() { return pid_ > 0 && !status_ && !poll(); }
  void signal(int sig) {
    if (running()) ::kill(pid_, sig);
  }
  // The exit status once it has ended, waiting at most `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!status_ && !poll() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    return status_;
  }

 private:
  bool poll() {
    int s = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &s, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    return true;
  }
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Rgb8 {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// A binary PPM (P6, maxval 255) as ImageMagick's import writes it.
std::optional<Rgb8> readPpm(const fs::path& path) {
  std::string s;
  try {
    s = readFile(path);
  } catch (...) {
    return std::nullopt;
  }
  std::istringstream in(s);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return std::nullopt;
  in.get();
  auto at = static_cast<std::size_t>(in.tellg());
  if (s.size() < at + static_cast<std::size_t>(w) * h * 3) return std::nullopt;
  return Rgb8{w, h, std::vector<std::uint8_t>(s.begin() + at, s.begin() + at + w * h * 3)};
}

// Pixels of the replay shot whose colour the window shows differently. The window draws the
// 640 x 480 screen scaled by a whole factor, centred; each screen pixel is read at the middle of
// its square.
long mismatches(const Shot& shot, const Rgb8& window) {
  int scale = std::min(window.width / 640, window.height / 480);
  if (scale < 1) return 640L * 480;
  int x0 = (window.width - 640 * scale) / 2, y0 = (window.height - 480 * scale) / 2;
  long bad = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const auto& want = shot.palette[shot.at(x, y)];
      std::size_t i = (static_cast<std::size_t>(y0 + y * scale + scale / 2) * window.width + x0 +
                       x * scale + scale / 2) *
                      3;
      if (window.rgb[i] != want[0] || window.rgb[i + 1] != want[1] || window.rgb[i + 2] != want[2])
        ++bad;
    }
  return bad;
}

class WindowSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = findProgram("Xvfb");
    xdotool_ = findProgram("xdotool");
    import_ = findProgram("import");
    if (!xvfb_ || !xdotool_ || !import_)
      GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
    if (!fs::exists(windowProgram())) GTEST_SKIP() << "the window program is not built";
    dir_ = makeTempDir("window");

    // Xvfb picks a free display itself and writes its number to the pipe once it accepts
    // connections, so parallel tests never collide.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    xserver_.emplace(std::vector<std::string>{xvfb_->string(), "-displayfd", std::to_string(fds[1]),
                                              "-screen", "0", "1600x1200x24", "-nolisten", "tcp"},
                     dir_, dir_ / "xvfb.log", fds[1]);
    ::close(fds[1]);
    std::string number;
    auto deadline = Clock::now() + 20s;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline &&
           xserver_->running()) {
      char c[16];
      ssize_t n = ::read(fds[0], c, sizeof c);
      if (n > 0)
        number.append(c, static_cast<std::size_t>(n));
      else
        std::this_thread::sleep_for(20ms);
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) GTEST_SKIP() << "Xvfb did not start";
    display_ = ":" + number.substr(0, number.find('\n'));
    ::setenv("DISPLAY", display_.c_str(), 1);
  }

  ProcessResult x(std::vector<std::string> args) { return runProcess(args, dir_, 20s); }

  // The id of the window titled "Tonalvia", waiting for it to appear.
  std::string findWindow(std::chrono::seconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      ProcessResult r = x({xdotool_->string(), "search", "--name", "^Tonalvia$"});
      std::string id = r.out.substr(0, r.out.find('\n'));
      if (r.exitStatus == 0 && !id.empty()) return id;
      std::this_thread::sleep_for(100ms);
    }
    return {};
  }

  // Takes screenshots of the window until it shows `expected`; the differing pixels of the last.
  long waitForPicture(const std::string& window, const Shot& expected, std::chrono::seconds timeout,
                      const char* name) {
    auto deadline = Clock::now() + timeout;
    long bad = 640L * 480;
    fs::path file = dir_ / (std::string(name) + ".ppm");
    while (Clock::now() < deadline) {
      x({import_->string(), "-window", window, "-depth", "8", "ppm:" + file.string()});
      if (auto shot = readPpm(file)) {
        bad = mismatches(expected, *shot);
        if (bad == 0) return 0;
      }
      std::this_thread::sleep_for(200ms);
    }
    return bad;
  }

  // The window program in the test's folder, its sound going to a file (SDL's disk driver).
  Child startProgram() {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", (dir_ / "audio.raw").c_str(), 1);
    // In a sanitizer build the display's client libraries (D-Bus, the GL driver) leave
    // allocations behind at exit that would turn the exit status into LeakSanitizer's; the
    // program's own code runs under LeakSanitizer in the replay tool's tests.
    ::setenv("LSAN_OPTIONS", "detect_leaks=0", 0);
    return Child({windowProgram().string()}, dir_, dir_ / "tonalvia.log");
  }

  std::optional<fs::path> xvfb_, xdotool_, import_;
  fs::path dir_;
  std::string display_;
  std::optional<Child> xserver_;
};

TEST_F(WindowSmoke, ShowsWhatTheReplayToolShowsForTheSameKeys) {
  const std::string settings = deliveredSettings();
  ReplayRun replay = runReplay(
      "wait 5\nshot menu.png\nkey DOWN DOWN RIGHT\nwait 1\nshot moved.png\nkey 2\nwait 1\n"
      "shot notice.png\n");
  ASSERT_EQ(replay.exitStatus, 0) << replay.err;
  Shot menu = readShot(replay.file("menu.png"));
  Shot moved = readShot(replay.file("moved.png"));
  Shot notice = readShot(replay.file("notice.png"));
  ASSERT_NE(menu.pixels, moved.pixels);

  writeFile(dir_ / "Tonalvia.dat", settings);
  Child program = startProgram();
  std::string window = findWindow(20s);
  ASSERT_FALSE(window.empty()) << "no window titled Tonalvia; log:\n"
                               << readFile(dir_ / "tonalvia.log");
  // The start screen stands four seconds, then the main menu appears.
  EXPECT_EQ(waitForPicture(window, menu, 20s, "menu"), 0) << "the main menu";
  x({xdotool_->string(), "windowfocus", "--sync", window});
  // Extended keys (the arrows) come from key events.
  x({xdotool_->string(), "key", "--delay", "50", "Down", "Down", "Right"});
  EXPECT_EQ(waitForPicture(window, moved, 10s, "moved"), 0) << "the cursor after the arrows";
  // Characters come from text input.
  x({xdotool_->string(), "type", "2"});
  EXPECT_EQ(waitForPicture(window, notice, 10s, "notice"), 0) << "the notice page";
  EXPECT_TRUE(program.running());

  // Closing ends the program at once, with status 0, and leaves the settings file alone.
  program.signal(SIGTERM);
  auto status = program.wait(5s);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after it was told to close";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(readFile(dir_ / "Tonalvia.dat"), settings);
  // Sound went to the audio device.
  EXPECT_GT(fs::file_size(dir_ / "audio.raw"), 0u);
}

TEST_F(WindowSmoke, ARefusedSettingsFileStaysOnScreenUntilAKeyIsPressed) {
  ReplayRun replay = runReplay("final refused.png\nwait 1\n", std::nullopt);
  ASSERT_EQ(replay.exitStatus, 1) << replay.err;
  Shot refused = readShot(replay.file("refused.png"));

  Child program = startProgram();  // no Tonalvia.dat in its folder
  std::string window = findWindow(20s);
  ASSERT_FALSE(window.empty()) << "no window titled Tonalvia; log:\n"
                               << readFile(dir_ / "tonalvia.log");
  EXPECT_EQ(waitForPicture(window, refused, 10s, "refused"), 0) << "the message";
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(program.running()) << "the message went away without a key";
  x({xdotool_->string(), "windowfocus", "--sync", window});
  x({xdotool_->string(), "key", "space"});
  auto status = program.wait(5s);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after the key";
  EXPECT_EQ(*status, 1);
  EXPECT_NE(readFile(dir_ / "tonalvia.log").find("Tonalvia.dat"), std::string::npos)
      << "the message also goes to standard error";
}

}  // namespace
}  // namespace tonalvia::test
