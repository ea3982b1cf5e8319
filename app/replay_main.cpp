// tonalvia-replay SCRIPT: the whole program on a virtual PC driven by a script.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <variant>

#include "command_line/command_line.h"
#include "console/visible_text.h"
#include "core/dat_file.h"
#include "host/replay/replay_host.h"
#include "host/replay/script.h"
#include "program/run_program.h"

namespace {

// The whole script, or why it cannot be read. A folder opens like a file but reads as nothing:
// it must not pass for an empty script.
bool readScript(const char* path, std::string& text, std::string& error) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    error = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    error = "it is a folder, not a script";
    ok = false;
  }
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = std::strerror(errno);
      ok = false;
    }
  }
  ::close(fd);
  return ok;
}

int run(const char* scriptPath) {
  using namespace tonalvia;
  std::string text, error;
  if (!readScript(scriptPath, text, error)) {
    std::fprintf(stderr, "tonalvia-replay: cannot read %s: %s\n", visibleText(scriptPath).c_str(),
                 error.c_str());
    return 2;
  }
  auto parsed = replay::parseScript(text);
  text = std::string();
  if (auto* bad = std::get_if<replay::ScriptError>(&parsed)) {
    std::fprintf(stderr, "tonalvia-replay: %s, line %d: %s\n", visibleText(scriptPath).c_str(),
                 bad->line, bad->message.c_str());
    return 2;
  }
  auto& script = std::get<replay::Script>(parsed);
  if (auto bad = replay::misplacedOutput(script, kSettingsFileName, scriptPath)) {
    std::fprintf(stderr, "tonalvia-replay: %s, line %d: %s\n", visibleText(scriptPath).c_str(),
                 bad->line, bad->message.c_str());
    return 2;
  }

  replay::ReplayHost host(std::move(script));
  return runProgramOn(host);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tonalvia;
  static constexpr cli::Usage usage{
      .program = "tonalvia-replay",
      .operands = "SCRIPT",
      .minOperands = 1,
      .maxOperands = 1,
      .summary = "Runs Tonalvia on a virtual PC driven by SCRIPT, in the current folder.",
  };
  const auto line = cli::parse(usage, {argv + 1, argv + argc}, std::cout, std::cerr);
  if (const int* status = std::get_if<int>(&line)) return *status;
  const std::string& scriptFile = std::get<cli::CommandLine>(line).operands.front();
  // A fault, in the program or in the tool, gets one line and the tool's own status; a fault in
  // the program has ended the run with its outputs complete first (ReplayHost::internalError).
  try {
    return run(scriptFile.c_str());
  } catch (const std::bad_alloc&) {
    // Reading a script, parsing it, or the run itself: no memory left for what it asks.
    std::fputs("tonalvia-replay: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tonalvia-replay: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "tonalvia-replay: internal error\n");
  }
  return 3;
}
