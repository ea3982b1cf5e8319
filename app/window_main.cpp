// tonalvia: the program in a window.
#include <cstdio>
#include <exception>
#include <string>

#include "host/sdl/window_host.h"
#include "program/run_program.h"

int main(int, char**) {
  using namespace tonalvia;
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
