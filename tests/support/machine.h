#pragma once
// Running the program's pieces in this process: a console on the fake host and the program state;
// start-up from the settings file in the current folder (a TempCurrentFolder).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "core/program_state.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/settings_file.h"

namespace tonalvia::test {

struct Machine {
  Machine() : pc(host), program(pc) {}
  FakeHost host;
  Console pc;
  Program program;

  int beeps() const;
  // Pixels of one colour inside a rectangle (inclusive).
  int count(int x1, int y1, int x2, int y2, int colour) const;
  int nonZero(int x1, int y1, int x2, int y2) const;
};

// What start-up did with a settings file (nullopt: no file at all).
struct StartUpOutcome {
  bool ended = false;  // the program ended during start-up
  int status = 0;
  std::string err;  // what it wrote on standard error
};
StartUpOutcome startUpWith(Machine& m, const std::optional<std::string>& settingsBytes);

}  // namespace tonalvia::test
