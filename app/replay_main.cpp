// tonalvia-replay SCRIPT: the whole program on a virtual PC driven by a script.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <variant>

#include "host/replay/replay_host.h"
#include "host/replay/script.h"
#include "program/run_program.h"

namespace {

int run(int argc, char** argv) {
  using namespace tonalvia;
  if (argc != 2) {
    std::fprintf(stderr, "usage: tonalvia-replay SCRIPT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "tonalvia-replay: cannot read %s\n", argv[1]);
    return 2;
  }
  auto parsed = replay::parseScript(text.str());
  if (auto* error = std::get_if<replay::ScriptError>(&parsed)) {
    std::fprintf(stderr, "tonalvia-replay: %s, line %d: %s\n", argv[1], error->line,
                 error->message.c_str());
    return 2;
  }

  replay::ReplayHost host(std::get<replay::Script>(std::move(parsed)));
  return runProgramOn(host);
}

}  // namespace

int main(int argc, char** argv) {
  // A fault, in the program or in the tool, gets one line and the tool's own status; a fault in
  // the program has ended the run with its outputs complete first (ReplayHost::internalError).
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tonalvia-replay: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "tonalvia-replay: internal error\n");
  }
  return 3;
}
