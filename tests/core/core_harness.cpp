/*
 * Gives the core tests a private current folder, a captured run of start-up, and counts of pixels
 * and beeps. A test makes a TempCurrentFolder first, then a Machine, and hands the machine and the
 * file's bytes to startUpWith. That writes the settings file into the current folder and turns a
 * ProgramEnd into a plain result. farbeSettings and settingsFile supply a record and its bytes
 * with a check value that fits the lines.
 */
#include "core/core_harness.h"

#include <unistd.h>

#include <random>

#include "core/sections.h"
#include "core/settings_file.h"
#include "support/test_support.h"

namespace tonalvia::test {

TempCurrentFolder::TempCurrentFolder() : previous_(std::filesystem::current_path()) {
  std::random_device rd;
  dir_ = std::filesystem::temp_directory_path() /
         ("tonalvia-core-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(dir_);
  std::filesystem::current_path(dir_);
}

// Leaves the folder before deleting it. The error_code overloads keep a missing settings file or a
// failed step from throwing filesystem_error out of the destructor.
TempCurrentFolder::~TempCurrentFolder() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  // Restore permissions a test may have taken away, so the folder can be removed.
  std::filesystem::permissions(dir_ / "Tonalvia.dat", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir_, ec);
}

int Machine::beeps() const {
  int n = 0;
  for (const SoundCall& c : host.calls) n += c.kind == SoundCall::Kind::Beep;
  return n;
}

int Machine::count(int x1, int y1, int x2, int y2, int colour) const {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += pc.screen().at(x, y) == colour;
  return n;
}

int Machine::nonZero(int x1, int y1, int x2, int y2) const {
  // Needs ordered corners: the inclusive area, 3 x 2 = 6 pixels for (0,0) to (2,1), less the
  // pixels of colour 0.
  return (x2 - x1 + 1) * (y2 - y1 + 1) - count(x1, y1, x2, y2, 0);
}

StartUpOutcome startUpWith(Machine& m, const std::optional<std::string>& settingsBytes) {
  if (settingsBytes) writeFile("Tonalvia.dat", *settingsBytes);
  StartUpOutcome out;
  testing::internal::CaptureStderr();
  try {
    startUp(m.program);
  } catch (const ProgramEnd& end) {
    out.ended = true;
    out.status = end.status;
  }
  // Read after the catch, so the text comes back whether start-up returned or ended the program.
  out.err = testing::internal::GetCapturedStderr();
  return out;
}

Settings farbeSettings(std::string_view line1, std::string_view line2, std::string_view line3,
                       std::string_view line4) {
  Settings s;
  s.parameterTwo = 0.01f;
  s.parameterOne = 1;
  s.textColour = 6;
  s.sensitivity = 700;
  s.titleColour = 14;
  s.spareColour = 11;
  s.accentColour = 12;
  s.donorLine1 = line1;
  s.donorLine2 = line2;
  s.donorLine3 = line3;
  s.donorLine4 = line4;
  s.lineLengthSum = static_cast<Number>(line1.size() + line2.size() + line3.size() + line4.size());
  return s;
}

std::string settingsFile(std::string_view line1, std::string_view line2, std::string_view line3,
                         std::string_view line4) {
  return settingsFileBytes(farbeSettings(line1, line2, line3, line4));
}

}  // namespace tonalvia::test
