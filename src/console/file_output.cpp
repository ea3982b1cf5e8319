// Writing a file: the settings file is replaced as a whole. Opening it for output would empty it
// at once, so a failure half-way (write-protected disk, full disk) would leave an empty or cut
// file, and without its donor lines and check value the program refuses to start. So the old
// file stays byte for byte as it was until the new one is complete on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "console/console.h"

namespace tonalvia {

namespace {

// The failure code of an errno, as the program's message expects them: the disk or file is
// write-protected (70), the name leads nowhere usable (75), or the device failed (57).
int failureCodeOf(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return failure::kPermissionDenied;
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV:
    case EBUSY:
      return failure::kPathAccess;
    default:  // EIO, ENOSPC, EDQUOT and whatever else the device reports
      return failure::kDeviceIo;
  }
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A settings file that is a symbolic link keeps being one: the file it names is replaced.
std::string resolvedTarget(const std::string& name) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  char* real = realpath(name.c_str(), nullptr);
  if (real == nullptr) return name;  // a dangling link: replaced by the file itself
  std::string target(real);
  std::free(real);
  return target;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Opens a new, so far unused file beside `target` (O_EXCL: never someone else's file).
int createTemporary(const std::string& target, std::string& tempName) {
  static unsigned counter = 0;
  const std::string folder = folderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = folder + "/.Tonalvia-" + std::to_string(getpid()) + "-" + std::to_string(counter++) +
               ".tmp";
    const int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes the bytes to a new file and renames it over the target. Returns 0 or the failure code;
// on failure nothing of the attempt is left behind and the target is untouched.
int replaceFileContents(const std::string& name, std::string_view bytes) {
  const std::string target = resolvedTarget(name);

  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return failureCodeOf(errno);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return failure::kPathAccess;
    if (!S_ISREG(old.st_mode)) return failure::kPathAccess;
    // A file without write permission is write-protected, also for a user (root) whom the
    // folder would let replace it: renaming over it must not get round the protection.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return failure::kPermissionDenied;
    if (access(target.c_str(), W_OK) != 0) return failureCodeOf(errno);
  }

  std::string tempName;
  const int fd = createTemporary(target, tempName);
  if (fd < 0) return failureCodeOf(errno);

  int err = 0;
  // The new file takes the old one's permission bits; a first file gets the umask's default.
  if (exists && fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  if (err == 0 && !writeAll(fd, bytes)) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(tempName.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(tempName.c_str());
    return failureCodeOf(err);
  }

  // The rename itself reaches the disk with the folder's next flush; ask for it now. The file is
  // complete either way, so a folder that cannot be flushed is no failure.
  const int dir = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

}  // namespace

int Host::replaceWholeFile(std::string_view name, std::string_view bytes) {
  return replaceFileContents(std::string(name), bytes);
}

bool Console::replaceFile(std::string_view name, std::string_view bytes) {
  step();
  // Everything is cleaned up before the failure is reported: the failure model may end the
  // program from inside fail().
  const int code = host_.replaceWholeFile(name, bytes);
  if (code == 0) return true;
  return fail(code);
}

}  // namespace tonalvia
