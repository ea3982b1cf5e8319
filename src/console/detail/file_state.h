#pragma once
#include <cstddef>
#include <string>

namespace tonalvia {

// What is read of an input file: its fields come from the first kInputLimit bytes. A settings
// file the program wrote holds about a hundred; beyond a mebibyte it is no such file, and reading
// on (a file grown to gigabytes) would only cost time and memory.
inline constexpr std::size_t kInputLimit = std::size_t{1} << 20;

struct FileState {
  bool open = false;
  std::string bytes;       // the file, read when it was opened, up to kInputLimit bytes
  std::size_t pos = 0;     // next byte to read
  bool cut = false;        // the file goes on beyond the bytes read
  bool pastLimit = false;  // a field read ran on to the end of a cut file
};

}  // namespace tonalvia
