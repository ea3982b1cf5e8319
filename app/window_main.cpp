// tonalvia: the program in a window.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <variant>

#include "command_line/command_line.h"
#include "core/sections.h"
#include "host/sdl/window_host.h"

namespace {

using namespace tonalvia;

// Read before anything opens, so that --help and --version need no display and no settings
// file. The window's own options are rows of a table given to `usage.options`.
std::variant<cli::CommandLine, int> readCommandLine(int argc, char** argv) {
  static constexpr cli::Usage usage{
      .program = "tonalvia",
      .summary =
          "The Tonalvia hearing test in a window, run in the folder that holds "
          "Tonalvia.dat.",
  };
  return cli::parse(usage, {argv + 1, argv + argc}, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  const auto line = readCommandLine(argc, argv);
  if (const int* status = std::get_if<int>(&line)) return *status;
  try {
    sdl::WindowHost host;
    std::string error;
    if (!host.open(error)) {
      std::fprintf(stderr, "tonalvia: %s\n", error.c_str());
      return 1;
    }
    return runProgramOn(host);
  } catch (const std::exception& e) {
    // Whatever went wrong inside, the user gets one line and a failing status, not an abort.
    std::fprintf(stderr, "tonalvia: internal error: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "tonalvia: internal error\n");
    return 1;
  }
}
