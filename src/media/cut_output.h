#pragma once
// An output that could not be written whole is removed, so that no empty or cut file looks like
// a picture or a recording. Only a plain file is: a path may name a device or a pipe instead.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tonalvia::media {

// Whether the open `file` is a plain file, asked while it is open.
inline bool isPlainFile(std::FILE* file) {
  struct stat st {};
  return ::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes the plain file `path` leads to (through links: the file, not the link, was written).
inline void removeCutOutput(const std::filesystem::path& path) {
  if (char* written = ::realpath(path.c_str(), nullptr)) {
    ::unlink(written);
    std::free(written);
  }
}

}  // namespace tonalvia::media
