#pragma once
// What the settings tests share: the way into the settings menu, reading the saved file's fields,
// and reading text rows off a shot.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace tonalvia::test {

// From the start screen (four seconds) into the settings menu by its digit.
inline constexpr std::string_view kIntoSettings =
    "wait 4.5\n"
    "key 4\n"
    "wait 0.3\n";

// The twelve comma-separated fields of a settings file line (the donor lines hold no commas in
// the fixtures these are used with), CR LF removed.
inline std::vector<std::string> fileFields(std::string bytes) {
  if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") bytes.resize(bytes.size() - 2);
  std::vector<std::string> fields;
  std::stringstream in(bytes);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

// Pixels of this colour in the text cell at row, column (both from 1).
inline int inkInCell(const Shot& shot, int row, int column, int colour) {
  int n = 0;
  for (int y = 16 * (row - 1); y < 16 * row; ++y)
    for (int x = 8 * (column - 1); x < 8 * column; ++x) n += shot.at(x, y) == colour;
  return n;
}

// One character per column from `first` to `last`: 'x' where the cell holds pixels of the colour,
// a blank where it holds none. Compared with inkOfRow(text), it tells whether the row shows the
// text's characters in the right columns and colour.
inline std::string inkRow(const Shot& shot, int row, int first, int last, int colour) {
  std::string s;
  for (int c = first; c <= last; ++c) s += inkInCell(shot, row, c, colour) > 0 ? 'x' : ' ';
  return s;
}
// The pattern of a UTF-8 text printed from column 1, padded with blanks to `columns` columns:
// every character but the blank draws something.
inline std::string inkOfRow(std::string_view utf8, int columns) {
  std::string s;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: one character, one column
    s += b == ' ' ? ' ' : 'x';
  }
  s.resize(static_cast<std::size_t>(columns), ' ');
  return s;
}

}  // namespace tonalvia::test
