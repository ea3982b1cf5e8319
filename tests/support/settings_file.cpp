/*
 * Produces one set of settings in two forms: farbeSettings fills the typed record, while
 * SettingsFile keeps each field as text and joins them into the line of a file. Both take the
 * check value from the lengths of the four donor lines.
 */
#include "support/settings_file.h"

namespace tonalvia::test {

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
  // Counts bytes: lines of 2 and 3 characters in code page 437 plus two empty ones give 5.
  s.lineLengthSum = static_cast<Number>(line1.size() + line2.size() + line3.size() + line4.size());
  return s;
}

std::string SettingsFile::bytes() const {
  std::size_t sum = 0;
  for (const std::string& l : donorLines) sum += l.size();
  // A check value set by the test wins over the computed sum, even a wrong one.
  std::string out = parameterTwo + "," + parameterOne + "," + textColour + "," + sensitivity + "," +
                    titleColour + "," + spareColour + "," + accentColour + "," +
                    lineLengthSum.value_or(std::to_string(sum));
  for (const std::string& l : donorLines) out += ",\"" + l + "\"";
  return out + "\r\n";
}

std::string settingsFile(std::string_view line1, std::string_view line2, std::string_view line3,
                         std::string_view line4) {
  SettingsFile file;
  file.donorLines = {std::string(line1), std::string(line2), std::string(line3),
                     std::string(line4)};
  return file.bytes();
}

}  // namespace tonalvia::test
