#pragma once
// The window program under a virtual X display of its own, for the tests that close it at awkward
// moments or run it without a sound device: the display, the program as a child process, its
// window, screenshots compared with the replay tool's pictures, and keys sent with xdotool.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tonalvia::test::reliability {

// A child process that is killed when the test is done with it.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::filesystem::path& dir,
        const std::filesystem::path& log, const std::vector<std::string>& env = {},
        int keepFd = -1);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool running();
  void signal(int sig);
  // The exit status (128 + signal when killed) once it has ended, waiting at most `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  pid_t pid() const { return pid_; }

 private:
  bool poll();
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Grab {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

class WindowHarness {
 public:
  // Starts a virtual display of this size; `skip` says why when it cannot (tools missing).
  bool start(const std::filesystem::path& dir, int width, int height, std::string& skip);
  ~WindowHarness();

  // Starts the window program in `dir` with `env` added, under the command `prefix` if one is
  // given (a tracer); waits for its window.
  bool launch(const std::vector<std::string>& env, std::string& error,
              const std::vector<std::string>& prefix = {});
  // The window program's own process id (the tracer's child, when it runs under one).
  pid_t programPid();
  Child& program() { return *program_; }
  const std::string& window() const { return window_; }

  // A screenshot of the window; nothing when it could not be taken.
  std::optional<Grab> grab();
  // Screen pixels whose colour the grab shows differently from the replay shot.
  static long mismatches(const Shot& shot, const Grab& grab);
  // Grabs until the window shows `expected`; true when it did within `timeout`.
  bool waitFor(const Shot& expected, std::chrono::milliseconds timeout);

  // xdotool with these arguments (the window's id where "%w" stands).
  bool xdotool(std::vector<std::string> args);

  // The program's output, and whether the program and the display are still running.
  std::string programLog();

 private:
  bool findWindow();
  std::filesystem::path dir_;
  std::string xvfb_, xdotool_, import_, display_;
  std::optional<Child> xserver_;
  std::optional<Child> program_;
  bool traced_ = false;
  std::string window_;
};

}  // namespace tonalvia::test::reliability
