#include "reliability/reliability_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace tonalvia::test::reliability {
namespace fs = std::filesystem;

bool isRoot() {
  return ::geteuid() == 0;
}

Measured runMeasured(const std::vector<std::string>& args, const fs::path& dir,
                     std::chrono::milliseconds timeout, const std::vector<std::string>& env) {
  const fs::path outFile = dir / ".child-stdout", errFile = dir / ".child-stderr";
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = environmentWith(env);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  Measured m;
  const pid_t pid = ::fork();
  if (pid < 0) return m;
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + timeout;
  const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
  auto nextSample = start;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= nextSample) {
      nextSample += std::chrono::milliseconds(20);
      std::ifstream in(statusFile);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
          m.rss.push_back(
              {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               std::stol(line.substr(6))});
    }
    if (std::chrono::steady_clock::now() > deadline) {
      m.timedOut = true;
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  m.maxRssKiB = usage.ru_maxrss;
  m.out = readFile(outFile);
  m.err = readFile(errFile);
  fs::remove(outFile);
  fs::remove(errFile);
  return m;
}

Measured runReplayIn(const fs::path& dir, const std::string& script,
                     std::chrono::milliseconds timeout) {
  writeFile(dir / "script.txt", script);
  return runMeasured({replayTool().string(), "script.txt"}, dir, timeout);
}

std::optional<Measured> runInMountNamespace(const std::string& body, const fs::path& dir,
                                            std::string& skip) {
  // Root gets a private mount namespace; anyone else a user namespace in which they are root.
  const std::string flags = isRoot() ? "-m" : "-rm";
  const Measured probe =
      runMeasured({"/usr/bin/unshare", flags, "/bin/true"}, dir, std::chrono::seconds(10));
  if (probe.exitStatus != 0) {
    skip = "no mount namespace can be made here (unshare: " + probe.err + ")";
    return std::nullopt;
  }
  return runMeasured(
      {"/usr/bin/unshare", flags, "/bin/sh", "-c", body, "sh", dir.string(), replayTool().string()},
      dir, std::chrono::seconds(120));
}

std::string settingsWithDonorLines(const std::string& l1, const std::string& l2,
                                   const std::string& l3, const std::string& l4) {
  return "9.99999977648258E-3,1,6,700,14,11,12," +
         std::to_string(l1.size() + l2.size() + l3.size() + l4.size()) + ",\"" + l1 + "\",\"" + l2 +
         "\",\"" + l3 + "\",\"" + l4 + "\"\r\n";
}

std::vector<std::string> strayFiles(const fs::path& dir, const std::vector<std::string>& expected) {
  std::vector<std::string> stray;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) stray.push_back(name);
  }
  std::sort(stray.begin(), stray.end());
  return stray;
}

}  // namespace tonalvia::test::reliability
