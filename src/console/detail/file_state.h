#pragma once
#include <string>

namespace tonalvia {

struct FileState {
  bool open = false;
  std::string bytes;    // the whole file, read when it was opened
  std::size_t pos = 0;  // next byte to read
};

}  // namespace tonalvia
