/*
 * Starts child processes with chosen folder, environment and output files, and collects how they
 * ended. runProcess blocks until the child exits or its time is up, sampling its memory meanwhile,
 * while Child leaves it running beside the test. Both start it through spawn and turn the wait
 * status into one number with statusOf. A child can be reaped only once, so Child keeps the result
 * in status_ and asks the system no more after that.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/files.h"

namespace tonalvia::test {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

int statusOf(int waitStatus) {
  // An exit with 3 gives 3; death by SIGKILL (9) gives 137, as a shell reports it.
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Starts args[0] in `dir` with standard input from /dev/null, standard output and error going to
// the two files (which may be one), and `env` in place of the variables it names; `keepFd` (if
// >= 0) stays open in the child. -1 when no process could be made.
pid_t spawn(const std::vector<std::string>& args, const fs::path& dir, const fs::path& out,
            const fs::path& err, const std::vector<std::string>& env, int keepFd) {
  // Both pointer arrays are built before the fork, as the child must not allocate memory. They
  // point into `args` and `envStrings`, which have to outlive the execve.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = environmentWith(env);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  // The parent leaves here with the pid or -1; everything below runs in the child.
  if (pid != 0) return pid;
  // Only async-signal-safe calls between fork and exec.
  const int in = ::open("/dev/null", O_RDONLY);
  const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // One shared descriptor means one file offset, so output and errors follow each other in the log
  // instead of overwriting each other.
  const int e = out == err ? o : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // 126 means the set-up failed and 127 that execve did; the parent sees them as ordinary exit
  // statuses.
  if (in < 0 || o < 0 || e < 0) ::_exit(126);
  ::dup2(in, 0);
  ::dup2(o, 1);
  ::dup2(e, 2);
  // Clears close-on-exec in the child's descriptor table only; the parent's descriptor keeps its
  // flag.
  if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
  // Comes after the opens, so relative output paths count from the parent's folder, whereas a
  // relative args[0] counts from `dir`.
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

}  // namespace

bool isRoot() {
  return ::geteuid() == 0;
}

std::optional<fs::path> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    fs::path p = fs::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view var(*e);
    // The comparison includes the '=': the change "PATH=/x" compares the five characters "PATH=",
    // so it replaces PATH but leaves a variable such as PATHEXT alone.
    const bool replaced = std::any_of(changes.begin(), changes.end(), [&](const std::string& c) {
      const std::size_t eq = c.find('=');
      return var.substr(0, eq + 1) == std::string_view(c).substr(0, eq + 1);
    });
    if (!replaced) env.emplace_back(var);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

ProcessResult runProcess(const std::vector<std::string>& args, const fs::path& dir,
                         std::chrono::milliseconds timeout, const std::vector<std::string>& env) {
  // The output files live in a folder of their own, so the child's folder holds only what it
  // made itself.
  std::string pattern = (binaryDir() / "test-runs" / "output-XXXXXX").string();
  // mkdtemp makes only the last folder of its path, so the parents must exist first.
  fs::create_directories(binaryDir() / "test-runs");
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
  const fs::path outputs = pattern;
  const fs::path outFile = outputs / "stdout", errFile = outputs / "stderr";
  ProcessResult r;
  const pid_t pid = spawn(args, dir, outFile, errFile, env, -1);
  if (pid < 0) throw std::runtime_error("fork failed");
  const auto start = Clock::now();
  const auto deadline = start + timeout;
  const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
  auto nextSample = start;
  int status = 0;
  rusage usage{};
  for (;;) {
    // Returns 0 while the child runs. On its exit this call also fills `usage` for this one child,
    // which is where maxRssKiB comes from.
    if (::wait4(pid, &status, WNOHANG, &usage) == pid) break;
    if (Clock::now() >= nextSample) {
      nextSample += 20ms;
      // The line reads like "VmRSS:   1234 kB": substr(6) drops the label, and stol skips the
      // blanks and stops before the unit, giving 1234. A child that has exited but is not yet
      // reaped has no such line and adds no sample.
      std::ifstream in(statusFile);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
          r.rss.push_back({std::chrono::duration<double>(Clock::now() - start).count(),
                           std::stol(line.substr(6))});
    }
    if (Clock::now() > deadline) {
      // After the kill, a blocking wait4 reaps the child, so `status` and `usage` are filled on
      // this path too.
      r.timedOut = true;
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.exitStatus = statusOf(status);
  r.maxRssKiB = usage.ru_maxrss;
  r.out = readFile(outFile);
  r.err = readFile(errFile);
  std::error_code ignored;
  fs::remove_all(outputs, ignored);
  return r;
}

// Output and errors share the one log. A failed fork does not throw here: pid_ is then -1 and
// running() is false.
Child::Child(const std::vector<std::string>& args, const fs::path& dir, const fs::path& log,
             const std::vector<std::string>& env, int keepFd)
    : pid_(spawn(args, dir, log, log, env, keepFd)) {}

Child::~Child() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    wait(5s);
  }
}

// Not a mere query: poll() may reap the child and store its status. status_ is tested first
// because a reaped pid must not be waited for again.
bool Child::running() {
  return pid_ > 0 && !status_ && !poll();
}

void Child::signal(int sig) {
  // Asking running() first avoids signalling a pid already reaped, which the system may have given
  // to another process.
  if (running()) ::kill(pid_, sig);
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_ && !poll() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // Empty if the time ran out, and the child then goes on running. Once it has ended, later calls
  // return the same status at once.
  return status_;
}

bool Child::poll() {
  int s = 0;
  if (pid_ <= 0 || ::waitpid(pid_, &s, WNOHANG) != pid_) return false;
  status_ = statusOf(s);
  return true;
}

}  // namespace tonalvia::test
