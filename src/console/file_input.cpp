// The console's one input file: read whole at once from where the host keeps files (by default
// the current folder), then taken apart field by field by the settings file's reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Reads the whole file, or returns the failure code.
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
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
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
  f.bytes = std::move(bytes);
  f.pos = 0;
  f.open = true;
  return true;
}

bool Console::inputNumberField(Number& value) {
  step();
  FileState& f = s_->file;
  if (!f.open) return fail(failure::kInputPastEnd);
  if (const int code = readNumberField(f.bytes, f.pos, value); code != 0) return fail(code);
  return true;
}

bool Console::inputTextField(std::string& text) {
  step();
  FileState& f = s_->file;
  if (!f.open) return fail(failure::kInputPastEnd);
  if (const int code = readTextField(f.bytes, f.pos, text); code != 0) return fail(code);
  return true;
}

bool Console::closeFile() {
  step();
  FileState& f = s_->file;
  // Closing a file that is not open is no failure, as on DOS.
  f.open = false;
  f.bytes.clear();
  f.bytes.shrink_to_fit();
  f.pos = 0;
  return true;
}

}  // namespace tonalvia
