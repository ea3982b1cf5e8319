// tonalvia-replay SCRIPT: the whole program on a virtual PC driven by a script.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <variant>

#include "command_line/command_line.h"
#include "host/replay/replay_host.h"
#include "host/replay/script.h"
#include "program/run_program.h"

namespace {

int run(int argc, char** argv) {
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

  std::ifstream in(scriptFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "tonalvia-replay: cannot read %s\n", scriptFile.c_str());
    return 2;
  }
  auto parsed = replay::parseScript(text.str());
  if (auto* error = std::get_if<replay::ScriptError>(&parsed)) {
    std::fprintf(stderr, "tonalvia-replay: %s, line %d: %s\n", scriptFile.c_str(), error->line,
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
