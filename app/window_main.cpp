// tonalvia: the program in a window.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "core/program.h"
#include "core/sections.h"
#include "host/sdl/window_host.h"

int main(int, char**) {
  using namespace tonalvia;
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
