// The console's one input file: read whole at once from where the host keeps files (by default
// the current folder), then taken apart field by field by the settings file's reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "console/console.h"
#include "console/detail/state.h"
#include "console/field_reader.h"

namespace tonalvia {

namespace {

// The failure code for an errno of open(2) or read(2), as DOS reported such conditions.
int codeOfErrno(int e) {
  switch (e) {
    case ENOENT:
      return failure::kFileNotFound;
    case EACCES:
    case EPERM:
      return failure::kPermissionDenied;
    case EIO:
      return failure::kDeviceIo;
    default:
      return failure::kPathAccess;
  }
}

// Reads the file, or returns the failure code: all of it, or one byte more than kInputLimit
// when it is longer, which tells that it goes on.
int readWholeFile(const std::string& name, std::string& bytes) {
  // Non-blocking, so that a FIFO of this name cannot hang the program at open; it is refused
  // below like any other file that is not a plain file.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return codeOfErrno(errno);
  struct stat st {};
  int code = 0;
  if (::fstat(fd, &st) != 0) {
    code = codeOfErrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    code = failure::kPathAccess;  // a directory, a device: not a file one can read
  } else {
    bytes.clear();
    char buffer[65536];
    while (bytes.size() <= kInputLimit) {
      const std::size_t want = std::min(sizeof buffer, kInputLimit + 1 - bytes.size());
      const ssize_t n = ::read(fd, buffer, want);
      if (n > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        code = failure::kDeviceIo;
        break;
      }
    }
  }
  ::close(fd);
  return code;
}

}  // namespace

int Host::readWholeFile(std::string_view name, std::string& bytes) {
  return tonalvia::readWholeFile(std::string(name), bytes);
}

bool Console::openForInput(std::string_view name) {
  step();
  FileState& f = s_->file;
  // The program uses one file number; it is still in use after a read that failed part-way.
  if (f.open) return fail(failure::kFileAlreadyOpen);
  std::string bytes;
  if (const int code = host_.readWholeFile(name, bytes); code != 0) return fail(code);
  f.cut = bytes.size() > kInputLimit;
  if (f.cut) bytes.resize(kInputLimit);
  f.bytes = std::move(bytes);
  f.pos = 0;
  f.pastLimit = false;
  f.open = true;
  return true;
}

namespace {

// A field that reached the end of what was read of a longer file, with nothing there that ends
// it, runs past the limit, whatever it made of the bytes it had: no failure then, the caller asks
// inputPastLimit. A field that ends inside, its separator or line end past the limit, is read.
template <typename Read>
int readField(FileState& f, Read read) {
  bool unfinished = false;
  const int code = read(std::string_view(f.bytes), f.pos, &unfinished);
  if (f.cut && unfinished) {
    f.pastLimit = true;
    return 0;
  }
  return code;
}

}  // namespace

bool Console::inputNumberField(Number& value) {
  step();
  FileState& f = s_->file;
  if (!f.open) return fail(failure::kInputPastEnd);
  const int code = readField(f, [&](std::string_view bytes, std::size_t& pos, bool* unfinished) {
    return readNumberField(bytes, pos, value, unfinished);
  });
  if (code != 0) return fail(code);
  return true;
}

bool Console::inputTextField(std::string& text) {
  step();
  FileState& f = s_->file;
  if (!f.open) return fail(failure::kInputPastEnd);
  const int code = readField(f, [&](std::string_view bytes, std::size_t& pos, bool* unfinished) {
    return readTextField(bytes, pos, text, unfinished);
  });
  if (code != 0) return fail(code);
  return true;
}

bool Console::inputPastLimit() const {
  return s_->file.pastLimit;
}

bool Console::closeFile() {
  step();
  FileState& f = s_->file;
  // Closing a file that is not open is no failure, as on DOS.
  f.open = false;
  f.bytes.clear();
  f.bytes.shrink_to_fit();
  f.pos = 0;
  f.cut = false;
  return true;
}

}  // namespace tonalvia
