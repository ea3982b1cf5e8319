#pragma once
// Settings files for the tests: the record, and its line field by field.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/program_state.h"

namespace tonalvia::test {

// The scheme "Farbe" with the recommended values and these donor lines, with their check value.
Settings farbeSettings(std::string_view line1, std::string_view line2 = "",
                       std::string_view line3 = "", std::string_view line4 = "");

// The line of a settings file, each field as the file holds it: the delivered numbers unless a
// test sets others; the check value is the donor lines' total length unless set.
struct SettingsFile {
  std::string parameterTwo = "9.99999977648258E-3";
  std::string parameterOne = "1";
  std::string textColour = "6";
  std::string sensitivity = "700";
  std::string titleColour = "14";
  std::string spareColour = "11";
  std::string accentColour = "12";
  std::optional<std::string> lineLengthSum;
  std::array<std::string, 4> donorLines;  // code page 437
  std::string bytes() const;
};

// A valid file of the delivered values with these donor lines.
std::string settingsFile(std::string_view line1, std::string_view line2 = "",
                         std::string_view line3 = "", std::string_view line4 = "");

// What start-up writes on standard error about a missing or unreadable file (the hint) and about
// a file whose check value does not match (the refusal).
inline const std::string kHint1 = "Fehler:  Möglicherweise fehlt Datei Tonalvia.dat";
inline const std::string kHint2 = "         Bitte Tonalvia.txt lesen.";
inline const std::string kInconsistent1 = "Datei tonalvia.dat fehlerhaft.";
inline const std::string kInconsistent2 = "Programm wird abgebrochen.";

}  // namespace tonalvia::test
