#pragma once
// Child processes: run to the end with their output and peak memory, or kept running beside the
// test (a display server, the window program).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tonalvia::test {

// Whether this build runs under AddressSanitizer, which reserves terabytes of address space: a
// test that limits a child's memory (ulimit -v) cannot do so there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

bool isRoot();

// The executable `name` in a folder of PATH; nothing when there is none.
std::optional<std::filesystem::path> findProgram(const std::string& name);

// This process's environment with `changes` ("NAME=value") in place of the variables they name.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes);

// A finished child process: its status (128 + signal when killed), its output, how long it ran
// and the largest resident set it had (getrusage of the child, in KiB), with the resident set
// read every 20 ms while it ran.
struct ProcessResult {
  int exitStatus = -1;
  bool timedOut = false;
  std::string out, err;
  double seconds = 0;
  long maxRssKiB = 0;
  struct RssSample {
    double seconds;
    long kiB;
  };
  std::vector<RssSample> rss;
};

// Runs args[0] (a path) in `dir` with no standard input and `env` in place of the variables it
// names; kills it when it runs longer than `timeout`. Its output goes through files, so a child
// that prints a lot never blocks on a pipe.
ProcessResult runProcess(const std::vector<std::string>& args, const std::filesystem::path& dir,
                         std::chrono::milliseconds timeout,
                         const std::vector<std::string>& env = {});

// A child process that runs alongside the test and is killed when the test is done with it.
class Child {
 public:
  // Runs args[0] (a path) in `dir` with no standard input, stdout and stderr going to `log`, and
  // `env` in place of the variables it names; `keepFd` (if >= 0) stays open in the child.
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

}  // namespace tonalvia::test
