#pragma once
// The window program under a virtual X display of its own: the display, the program as a child
// process, its window, screenshots compared with the replay tool's pictures, and keys sent with
// xdotool. Every test that starts the window program goes through this, so the ways a display can
// let a test down (a window found while it is going away, a server that resets under a client)
// are dealt with once.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/pictures.h"
#include "support/process.h"

namespace tonalvia::test {

// A screenshot of the window, 8-bit RGB.
struct Grab {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// A binary PPM (P6, maxval 255) as ImageMagick's import writes it; nothing when the file is
// missing, short or of another kind.
std::optional<Grab> readPpm(const std::filesystem::path& path);

class WindowHarness {
 public:
  // Starts a virtual display of this size; `skip` says why when it cannot (tools missing, the
  // window program not built).
  bool start(const std::filesystem::path& dir, int width, int height, std::string& skip);
  ~WindowHarness();

  // Starts the window program in the harness's folder with `env` added and the arguments
  // `args`, under the command `prefix` if one is given (a tracer); waits for its window. Its
  // output goes to tonalvia.log.
  bool launch(const std::vector<std::string>& env, std::string& error,
              const std::vector<std::string>& prefix = {},
              const std::vector<std::string>& args = {});
  // The window program's own process id (the tracer's child, when it runs under one).
  pid_t programPid();
  Child& program() { return *program_; }
  const std::string& window() const { return window_; }
  const std::filesystem::path& dir() const { return dir_; }

  // A screenshot of the window; nothing when it could not be taken.
  std::optional<Grab> grab();
  // Screen pixels whose colour the grab shows differently from the replay shot.
  static long mismatches(const Shot& shot, const Grab& grab);
  // Grabs until the window shows `expected`, for at most `timeout`; the differing pixels of the
  // last grab (all of them when none could be taken).
  long waitForMismatches(const Shot& expected, std::chrono::milliseconds timeout);
  // The same; true when the window showed `expected` within `timeout`.
  bool waitFor(const Shot& expected, std::chrono::milliseconds timeout);

  // xdotool with these arguments (the window's id where "%w" stands).
  bool xdotool(std::vector<std::string> args);
  // The window's title (UTF-8); empty when it cannot be read.
  std::string title();
  // Waits until the window's title is `expected`, for at most `timeout`; the last title read.
  std::string waitForTitle(const std::string& expected, std::chrono::milliseconds timeout);

  // Whether the program and the display are still running, why the last screenshot that failed
  // did, and the program's output.
  std::string programLog();

 private:
  bool findWindow();
  std::filesystem::path dir_;
  std::string xvfb_, xdotool_, import_, display_;
  std::optional<Child> xserver_;
  std::optional<Child> program_;
  bool traced_ = false;
  std::string window_;
  std::string lastGrabFailure_;  // what the last screenshot that could not be taken gave
};

}  // namespace tonalvia::test
