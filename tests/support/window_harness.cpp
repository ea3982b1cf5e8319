#include "support/window_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <thread>

#include "support/files.h"

namespace tonalvia::test {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::optional<Grab> readPpm(const fs::path& path) {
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
  const auto at = static_cast<std::size_t>(in.tellg());
  const auto bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
  if (s.size() < at + bytes) return std::nullopt;
  return Grab{w, h, std::vector<std::uint8_t>(s.begin() + at, s.begin() + at + bytes)};
}

bool WindowHarness::start(const fs::path& dir, int width, int height, std::string& skip) {
  dir_ = dir;
  const auto xvfb = findProgram("Xvfb"), xdotool = findProgram("xdotool"),
             import = findProgram("import");
  if (!xvfb || !xdotool || !import) {
    skip = "needs Xvfb, xdotool and ImageMagick's import";
    return false;
  }
  xvfb_ = xvfb->string();
  xdotool_ = xdotool->string();
  import_ = import->string();
  if (!fs::exists(windowProgram())) {
    skip = "the window program is not built";
    return false;
  }
  // Xvfb picks a free display itself and writes its number to the pipe once it accepts
  // connections, so tests running side by side never collide. Without -noreset it starts afresh
  // whenever its last client leaves, and a program connecting just then loses its connection.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    skip = "no pipe";
    return false;
  }
  xserver_.emplace(
      std::vector<std::string>{xvfb_, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24",
                               "-nolisten", "tcp", "-noreset"},
      dir_, dir_ / "xvfb.log", std::vector<std::string>{}, fds[1]);
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  std::string number;
  const auto deadline = Clock::now() + 20s;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline && xserver_->running()) {
    char c[16];
    const ssize_t n = ::read(fds[0], c, sizeof c);
    if (n > 0)
      number.append(c, static_cast<std::size_t>(n));
    else
      std::this_thread::sleep_for(10ms);
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    skip = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

WindowHarness::~WindowHarness() {
  // A tracer that is killed lets its program go on, detached: end the program itself first.
  if (traced_ && program_ && program_->running()) {
    const pid_t traced = programPid();
    if (traced > 0) ::kill(traced, SIGKILL);
  }
  program_.reset();
  xserver_.reset();
}

bool WindowHarness::launch(const std::vector<std::string>& env, std::string& error,
                           const std::vector<std::string>& prefix,
                           const std::vector<std::string>& programArgs) {
  std::vector<std::string> all = {"DISPLAY=" + display_};
  all.insert(all.end(), env.begin(), env.end());
  std::vector<std::string> args = prefix;
  args.push_back(windowProgram().string());
  args.insert(args.end(), programArgs.begin(), programArgs.end());
  traced_ = !prefix.empty();
  program_.emplace(args, dir_, dir_ / "tonalvia.log", all);
  // Generous: on a busy machine SDL's set-up alone can take seconds.
  const auto deadline = Clock::now() + 60s;
  while (Clock::now() < deadline && program_->running()) {
    // The display goes by the environment: each harness has its own, so none is set globally.
    if (findWindow()) return true;
    std::this_thread::sleep_for(50ms);
  }
  error = "no window of the class tonalvia; log:\n" + programLog();
  return false;
}

bool WindowHarness::findWindow() {
  // Only a mapped window: one that is created and destroyed again while the program sets itself
  // up (a renderer's probe) would never give a screenshot, and focusing it fails with BadWindow.
  // Found by its class: the title changes with the ear, the sound and F12.
  const ProcessResult s = runProcess({"/usr/bin/env", "DISPLAY=" + display_, xdotool_, "search",
                                      "--onlyvisible", "--classname", "^tonalvia$"},
                                     dir_, 10s);
  const std::string id = s.out.substr(0, s.out.find('\n'));
  if (s.exitStatus != 0 || id.empty()) return false;
  window_ = id;
  return true;
}

pid_t WindowHarness::programPid() {
  if (!traced_) return program_->pid();
  std::string children;
  try {
    children = readFile("/proc/" + std::to_string(program_->pid()) + "/task/" +
                        std::to_string(program_->pid()) + "/children");
  } catch (...) {
    return -1;
  }
  return children.empty() ? -1 : static_cast<pid_t>(std::stol(children));
}

std::optional<Grab> WindowHarness::grab() {
  const fs::path file = dir_ / "grab.ppm";
  // A screenshot takes a fifth of a second even on a busy machine; one that hangs is given up
  // soon, so that a wait for a picture tries again instead of spending its time on it.
  const auto start = Clock::now();
  const ProcessResult r = runProcess({"/usr/bin/env", "DISPLAY=" + display_, import_, "-window",
                                      window_, "-depth", "8", "ppm:" + file.string()},
                                     dir_, 5s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  if (r.exitStatus != 0) {
    lastGrabFailure_ = "import of window " + window_ + " ended with " +
                       std::to_string(r.exitStatus) + (r.timedOut ? " (timed out)" : "") +
                       " after " + std::to_string(took.count()) + " ms: " + r.err;
    findWindow();  // in case the window has been replaced
    return std::nullopt;
  }
  auto g = readPpm(file);
  if (!g) lastGrabFailure_ = "import wrote no readable picture";
  return g;
}

long WindowHarness::mismatches(const Shot& shot, const Grab& grab) {
  // The window shows the 640 x 480 screen scaled by a whole factor, centred; each screen pixel is
  // read in the middle of its square.
  const int scale = std::min(grab.width / 640, grab.height / 480);
  if (scale < 1) return 640L * 480;
  const int x0 = (grab.width - 640 * scale) / 2, y0 = (grab.height - 480 * scale) / 2;
  long bad = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const auto& want = shot.palette[shot.at(x, y)];
      const std::size_t i = (static_cast<std::size_t>(y0 + y * scale + scale / 2) *
                                 static_cast<std::size_t>(grab.width) +
                             static_cast<std::size_t>(x0 + x * scale + scale / 2)) *
                            3;
      if (grab.rgb[i] != want[0] || grab.rgb[i + 1] != want[1] || grab.rgb[i + 2] != want[2]) ++bad;
    }
  return bad;
}

long WindowHarness::waitForMismatches(const Shot& expected, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  long bad = 640L * 480;
  while (Clock::now() < deadline) {
    if (const auto g = grab()) {
      bad = mismatches(expected, *g);
      if (bad == 0) return 0;
    }
    std::this_thread::sleep_for(20ms);
  }
  return bad;
}

bool WindowHarness::waitFor(const Shot& expected, std::chrono::milliseconds timeout) {
  return waitForMismatches(expected, timeout) == 0;
}

bool WindowHarness::xdotool(std::vector<std::string> args) {
  for (std::string& a : args)
    if (a == "%w") a = window_;
  args.insert(args.begin(), {"/usr/bin/env", "DISPLAY=" + display_, xdotool_});
  return runProcess(args, dir_, 20s).exitStatus == 0;
}

std::string WindowHarness::title() {
  const ProcessResult r = runProcess(
      {"/usr/bin/env", "DISPLAY=" + display_, xdotool_, "getwindowname", window_}, dir_, 10s);
  if (r.exitStatus != 0) return {};
  return r.out.substr(0, r.out.find('\n'));
}

std::string WindowHarness::waitForTitle(const std::string& expected,
                                        std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string seen = title();
  while (seen != expected && Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    seen = title();
  }
  return seen;
}

std::string WindowHarness::programLog() {
  std::string log = "display " + display_ +
                    (xserver_ && xserver_->running() ? " running" : " gone") + ", program " +
                    (program_ && program_->running() ? "running" : "ended") + ", window " +
                    window_ + (lastGrabFailure_.empty() ? "" : "; last failed screenshot: ") +
                    lastGrabFailure_ + "; output:\n";
  try {
    return log + readFile(dir_ / "tonalvia.log");
  } catch (...) {
    return log;
  }
}

}  // namespace tonalvia::test
