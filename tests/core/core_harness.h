#pragma once
// Running core's pieces in this process: a console on the fake host, the program state, and a
// temporary current folder holding a settings file, so start-up reads exactly these bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "core/program.h"
#include "support/fake_host.h"

namespace tonalvia::test {

// Makes a fresh folder the current one for the lifetime of the object.
class TempCurrentFolder {
 public:
  TempCurrentFolder();
  ~TempCurrentFolder();
  TempCurrentFolder(const TempCurrentFolder&) = delete;
  TempCurrentFolder& operator=(const TempCurrentFolder&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

struct Machine {
  Machine() : pc(host), program(pc) {}
  FakeHost host;
  Console pc;
  Program program;

  void press(std::uint8_t code) { host.keyboard().press(Key{code, 0}); }
  void pressExtended(std::uint8_t scan) { host.keyboard().press(Key{0, scan}); }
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

// The scheme "Farbe" with the recommended values and these donor lines, with their check value.
Settings farbeSettings(std::string_view line1, std::string_view line2 = "",
                       std::string_view line3 = "", std::string_view line4 = "");
// A valid settings file for the tests: the bytes of farbeSettings.
std::string settingsFile(std::string_view line1, std::string_view line2 = "",
                         std::string_view line3 = "", std::string_view line4 = "");

inline constexpr std::uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77;

}  // namespace tonalvia::test
