// Writing a file: the settings file is replaced as a whole. Opening it for output would empty it
// at once, so a failure half-way (write-protected disk, full disk) would leave an empty or cut
// file, and without its donor lines and check value the program refuses to start. So the old
// file stays byte for byte as it was until the new one is complete on disk.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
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

// The number in a name of the form ".Tonalvia-PID-N.tmp" that createTemporary gives, or 0.
pid_t pidOfTemporary(std::string_view name) {
  constexpr std::string_view prefix = ".Tonalvia-", suffix = ".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)) || dash > 9) return 0;
  return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

// A save killed between making its new file and renaming it (SIGKILL, a power cut) leaves the
// new file behind under its hidden name. Such files of this user in the folder whose process no
// longer runs are removed; a save under way in another process keeps its file.
void removeLeftTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const pid_t pid = pidOfTemporary(entry->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    unlinkat(fd, entry->d_name, 0);
  }
  closedir(dir);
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

// The new file cannot be made beside the old one (a folder the user may not write, a read-only
// folder with the file mounted writable into it), or cannot be renamed over it (a file
// bind-mounted into a container or sandbox is busy; a sticky folder keeps another user's file).
bool replaceImpossible(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == EBUSY || err == EXDEV;
}

// The file rewritten where it stands, for when it cannot be replaced: reserved first, so that a
// full disk fails before a byte is changed, then written whole, cut to its new length and synced.
int writeInPlace(const std::string& target, std::string_view bytes) {
  const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return failureCodeOf(errno);
  int err = 0;
  const auto size = static_cast<off_t>(bytes.size());
  if (size > 0) {
    const int reserved = posix_fallocate(fd, 0, size);
    // Some file systems cannot reserve; only a lack of room is a reason to stop.
    if (reserved == ENOSPC || reserved == EDQUOT || reserved == EIO) err = reserved;
  }
  if (err == 0 && !writeAll(fd, bytes)) err = errno;
  if (err == 0 && ftruncate(fd, size) != 0) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  return err == 0 ? 0 : failureCodeOf(err);
}

// Writes the bytes to a new file and renames it over the target. Returns 0 or the failure code;
// on failure nothing of the attempt is left behind and the target is untouched. Where no new
// file can take the old one's place but the old one is writable, it is written in place.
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

  removeLeftTemporaries(folderOf(target));
  std::string tempName;
  const int fd = createTemporary(target, tempName);
  if (fd < 0) {
    // No new file can be made (a folder the user may not write, no inode left, ...): the old
    // one, writable, is written where it stands instead, as careful editors do.
    const int err = errno;
    if (exists) return writeInPlace(target, bytes);
    return failureCodeOf(err);
  }

  int err = 0;
  if (exists) {
    // The new file takes the old one's owner and group (a save as root must not hand the user's
    // file to root) and its permission bits; a first file gets the umask's default. Only root
    // gives a file away, and only a member of a group gives it that group: a new file that
    // cannot take them (a group member saving another user's group-writable file) would take
    // the file from its owner, so the old one is written in place instead.
    struct stat made;
    if (fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
      close(fd);
      unlink(tempName.c_str());
      return writeInPlace(target, bytes);
    }
    if (fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  }
  if (err == 0 && !writeAll(fd, bytes)) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    unlink(tempName.c_str());
    return failureCodeOf(err);
  }
  if (rename(tempName.c_str(), target.c_str()) != 0) {
    err = errno;
    unlink(tempName.c_str());
    if (exists && replaceImpossible(err)) return writeInPlace(target, bytes);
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
