/*
 * Gives tests their folders and files, runs child processes and decodes the PNG and WAV files they
 * leave. runReplay ties this together: it makes a folder, writes the script and settings there,
 * and starts the tool through runProcess; readShot and readWav can then decode what lies in that
 * folder. Folders from makeTempDir go into one mutex-guarded list that an exit handler works
 * through. Unreadable files and failed set-up throw std::runtime_error, whereas a child that fails
 * or overruns its time is reported in the result.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace tonalvia::test {
namespace fs = std::filesystem;

namespace {

std::mutex tempDirsMutex;
std::vector<fs::path> tempDirs;

// Folders of a test program's runs go when it exits, unless it failed (then they stay for a look
// and their paths are printed) or TONALVIA_KEEP_TEST_DIRS is set.
void removeTempDirs() {
  std::lock_guard lock(tempDirsMutex);
  bool keep = std::getenv("TONALVIA_KEEP_TEST_DIRS") != nullptr ||
              ::testing::UnitTest::GetInstance()->Failed();
  for (const fs::path& dir : tempDirs) {
    if (keep) {
      std::fprintf(stderr, "kept test folder %s\n", dir.c_str());
    } else {
      // The error code overload does not throw on a file system error, so one stubborn folder does
      // not stop the rest from being removed.
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  }
  tempDirs.clear();
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

// Reads until end of file; an error other than EINTR also ends it, returning what has arrived so
// far.
std::string readAll(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      s.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return s;
    }
  }
}

std::uint32_t le32(const unsigned char* p) {
  // The top byte is cast first because shifting a promoted int of 0x80 or more by 24 would not fit
  // a signed int. Bytes 44 AC 00 00 (hex) give 44100.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

fs::path sourceDir() {
  return TONALVIA_SOURCE_DIR;
}
fs::path binaryDir() {
  return TONALVIA_BINARY_DIR;
}
fs::path replayTool() {
  return TONALVIA_REPLAY;
}
fs::path windowProgram() {
  return binaryDir() / "tonalvia";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Catches a failed open too, since writing to an unopened stream sets its error state.
  if (!out) fail("cannot write " + path.string());
}

std::string deliveredSettings() {
  return readFile(sourceDir() / "data" / "Tonalvia.dat");
}

fs::path makeTempDir(std::string_view prefix) {
  fs::path root = binaryDir() / "test-runs";
  std::error_code ec;
  fs::create_directories(root, ec);
  // When the build folder cannot take the runs, they go to the system's temporary folder.
  if (ec) root = fs::temp_directory_path();
  std::string pattern = (root / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so from here on pattern holds the real folder name.
  if (!::mkdtemp(pattern.data())) fail("cannot make a folder under " + root.string());
  std::lock_guard lock(tempDirsMutex);
  if (tempDirs.empty()) {
    // The list is also empty again after removeTempDirs, so the static flag keeps the handler from
    // being registered twice. The mutex held here guards the flag as well.
    static bool registered = false;
    if (!registered) std::atexit(removeTempDirs);
    registered = true;
  }
  tempDirs.emplace_back(pattern);
  return pattern;
}

ProcessResult runProcess(const std::vector<std::string>& args, const fs::path& dir,
                         std::chrono::milliseconds timeout) {
  int out[2], err[2];
  // O_CLOEXEC closes the original descriptors at exec, while the copies made by dup2 stay open as
  // the child's stdout and stderr. The parent must close its own write ends after the fork, or it
  // would never see end of file.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) fail("pipe failed");
  std::vector<char*> argv;
  // Built before the fork because allocating memory in the child would not be async-signal-safe.
  // The pointers refer into args, which outlives the call to execv.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The parent sees a failed chdir as exit status 126 and a failed exec as 127.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);

  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  bool timedOut = false;
  while (open > 0) {
    // Worked out afresh each round, so a child that keeps printing cannot push its deadline back.
    // The cast truncates: 0.4 ms left becomes 0 and counts as timed out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    int r = ::poll(fds, 2, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP can come without POLLIN once the writer has gone; the read must still happen, as
      // its 0 is what closes this end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips entries with a negative descriptor, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (timedOut) ::kill(pid, SIGKILL);
  for (auto& f : fds)
    if (f.fd >= 0) {
      // Descriptors are still open here only after a timeout or a poll error. After a timeout
      // nothing more is read, because a grandchild may still hold the write end and the read would
      // block.
      if (!timedOut) sinks[&f - fds]->append(readAll(f.fd));
      ::close(f.fd);
    }
  int status = 0;
  // Reaps the child, so that no zombie stays behind; a signal that interrupts the wait only
  // repeats it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.timedOut = timedOut;
  // A child killed for overrunning its time ends by SIGKILL and so gets 128 + 9 = 137.
  if (WIFEXITED(status))
    result.exitStatus = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.exitStatus = 128 + WTERMSIG(status);
  return result;
}

ReplayRun runReplay(std::string_view script, std::optional<std::string> settings) {
  ReplayRun run;
  run.dir = makeTempDir("replay");
  writeFile(run.dir / "script.txt", script);
  if (settings) writeFile(run.dir / "Tonalvia.dat", *settings);
  // Generous: a whole hearing test takes a second or two; a hung tool must not hang the suite.
  ProcessResult p =
      runProcess({replayTool().string(), "script.txt"}, run.dir, std::chrono::seconds(120));
  if (p.timedOut) ADD_FAILURE() << "tonalvia-replay did not finish within 120 s in " << run.dir;
  run.exitStatus = p.exitStatus;
  run.out = std::move(p.out);
  run.err = std::move(p.err);
  return run;
}

Shot readShot(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) fail("cannot read " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  Shot shot;
  std::vector<png_bytep> rows;
  // libpng reports an error by jumping back to this setjmp with a nonzero value, so every failure
  // in the calls below is cleaned up here. A failed allocation takes the same branch.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    fail("not a readable PNG: " + path.string());
  }
  png_init_io(png, file);
  png_read_info(png, info);
  int colourType = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  shot.width = static_cast<int>(png_get_image_width(png, info));
  shot.height = static_cast<int>(png_get_image_height(png, info));
  bool indexed = colourType == PNG_COLOR_TYPE_PALETTE && depth == 8;
  png_colorp palette = nullptr;
  int entries = 0;
  if (indexed && png_get_PLTE(png, info, &palette, &entries) == PNG_INFO_PLTE) {
    for (int i = 0; i < entries; ++i)
      shot.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
    // One byte a pixel, so row y starts at y * width: in a picture 640 wide, row 2 starts at 1280.
    // The pointers lead into pixels, which must not be resized after this.
    for (int y = 0; y < shot.height; ++y)
      rows.push_back(&shot.pixels[static_cast<std::size_t>(y) * shot.width]);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  // Checked only after the PNG structures and the file are released, so that the throw leaks
  // neither.
  if (!indexed) fail(path.string() + " is not an 8-bit indexed PNG");
  return shot;
}

Wav readWav(const fs::path& path) {
  std::string bytes = readFile(path);
  auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    fail(path.string() + " is not a RIFF WAVE file");
  Wav wav;
  bool haveFormat = false;
  std::size_t at = 12;
  // Each pass needs a whole 8-byte chunk header: a four-letter tag and the body's size. This also
  // keeps the subtraction in the size check from wrapping below zero.
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = le32(b + at + 4);
    const unsigned char* body = b + at + 8;
    if (size > bytes.size() - at - 8) fail(path.string() + ": a chunk runs past the end");
    if (std::memcmp(b + at, "fmt ", 4) == 0) {
      // The size test comes first, so the fields at offsets 2 and 14 are read only when the body
      // holds them.
      if (size < 16 || le16(body) != 3 || le16(body + 2) != 1 || le16(body + 14) != 32)
        fail(path.string() + " is not mono 32-bit IEEE float");
      wav.sampleRate = static_cast<int>(le32(body + 4));
      haveFormat = true;
    } else if (std::memcmp(b + at, "data", 4) == 0) {
      if (!haveFormat) fail(path.string() + ": data before format");
      wav.samples.resize(size / 4);
      // Copied as bytes because body need not be aligned for float.
      std::memcpy(wav.samples.data(), body, wav.samples.size() * 4);
      return wav;
    }
    at += 8 + size + (size & 1);
  }
  fail(path.string() + " has no data chunk");
}

}  // namespace tonalvia::test
