// tonalvia: the program in a window.
#include <cstdio>
#include <iostream>
#include <string>
#include <variant>

#include "command_line/command_line.h"
#include "console/console.h"
#include "core/program.h"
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
  sdl::WindowHost host;
  std::string error;
  if (!host.open(error)) {
    std::fprintf(stderr, "tonalvia: %s\n", error.c_str());
    return 1;
  }
  Console pc(host);
  host.attach(pc);
  Program program(pc);
  try {
    runProgram(program);
  } catch (const ProgramEnd& end) {
    return host.finish(end);
  }
}
