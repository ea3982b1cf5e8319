// Replacing the settings file: all or nothing, permissions kept, failures as the codes the save
// handler is armed for, and never a temporary file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/screen_fixture.h"
#include "support/files.h"
#include "support/process.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

// kOld is 40 bytes and kNew 5, so writing in place without truncating would leave 35 old bytes
// behind.
constexpr std::string_view kOld = "OLD CONTENTS, LONGER THAN THE NEW ONES\r\n";
constexpr std::string_view kNew = "new\r\n";

// Names are sorted and stripped of their folder, so comparisons do not depend on directory order,
// and a leftover temporary file shows up as an extra name.
std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

unsigned modeOf(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// With the recorder armed before each test body, failures can be read from codes afterwards.
// target is built from dir, so dir must stay declared first.
class ReplaceFile : public ScreenTest {
 protected:
  ReplaceFile() { armRecorder(); }
  fs::path dir = makeTempDir("replace-file");
  fs::path target = dir / "Tonalvia.dat";
};

TEST_F(ReplaceFile, WritesANewFileWithTheUsualPermissions) {
  // The umask belongs to the whole process, so it is put back after the call. With 0022, a
  // requested 0666 becomes the 0644 expected below.
  const mode_t mask = ::umask(0022);
  ASSERT_TRUE(pc.replaceFile(target.string(), kNew));
  ::umask(mask);
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(readFile(target), kNew);
  EXPECT_EQ(modeOf(target), 0644u);
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"Tonalvia.dat"});
}

TEST_F(ReplaceFile, ReplacesTheWholeFileAndKeepsItsPermissions) {
  writeFile(target, kOld);
  // 0640 is not what a new file gets under umask 0022, so kept permissions can be told from fresh
  // ones.
  fs::permissions(target, fs::perms(0640));
  ASSERT_TRUE(pc.replaceFile(target.string(), kNew));
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(readFile(target), kNew);  // nothing of the longer old contents remains
  EXPECT_EQ(modeOf(target), 0640u);
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"Tonalvia.dat"});
}

// Renaming over a read-only file succeeds wherever the folder is writable, and always for root;
// the file's own protection must still hold.
TEST_F(ReplaceFile, AReadOnlyFileIsWriteProtected) {
  writeFile(target, kOld);
  fs::permissions(target, fs::perms(0444));
  EXPECT_FALSE(pc.replaceFile(target.string(), kNew));
  EXPECT_EQ(codes, std::vector<int>{failure::kPermissionDenied});
  EXPECT_EQ(readFile(target), kOld);
  EXPECT_EQ(modeOf(target), 0444u);
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"Tonalvia.dat"});
}

TEST_F(ReplaceFile, PathsThatLeadNowhereFailWithPathAccess) {
  fs::create_directory(dir / "Folder.dat");
  writeFile(dir / "plain", "x");
  // In turn: a parent that does not exist, a target that is a folder, and a parent that is a plain
  // file.
  for (const fs::path& bad :
       {dir / "missing" / "Tonalvia.dat", dir / "Folder.dat", dir / "plain" / "Tonalvia.dat"}) {
    codes.clear();
    EXPECT_FALSE(pc.replaceFile(bad.string(), kNew)) << bad;
    EXPECT_EQ(codes, std::vector<int>{failure::kPathAccess}) << bad;
  }
  EXPECT_EQ(filesIn(dir), (std::set<std::string>{"Folder.dat", "plain"}));
  EXPECT_TRUE(fs::is_empty(dir / "Folder.dat"));
}

TEST_F(ReplaceFile, ALinkStaysALinkAndItsFileIsReplaced) {
  fs::create_directory(dir / "real");
  writeFile(dir / "real" / "settings", kOld);
  // The link text is resolved from the link's own folder. Renaming onto the link itself would turn
  // it into a plain file and leave real/settings old.
  fs::create_symlink("real/settings", target);
  ASSERT_TRUE(pc.replaceFile(target.string(), kNew));
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(readFile(dir / "real" / "settings"), kNew);
  EXPECT_EQ(filesIn(dir / "real"), std::set<std::string>{"settings"});
}

// A full disk: a tmpfs of a few pages, filled up. Mounting needs a mount namespace of its own,
// so the case runs in a child process; it reports the failure codes and what it found.
TEST_F(ReplaceFile, AFullDiskFailsWithDeviceIoAndKeepsTheOldFile) {
  const fs::path mountPoint = dir / "disk";
  fs::create_directory(mountPoint);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipeFds[0]);
    // _exit ends the child at once, so the test framework and fixture clean-up inherited through
    // fork does not run twice.
    auto report = [&](const std::string& s) {
      (void)!::write(pipeFds[1], s.data(), s.size());
      ::_exit(0);
    };
    // Making the mounts private, recursively, keeps the tmpfs below from spreading back to the
    // parent's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
      report("skip: no mount namespace here");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=32k") != 0)
      report("skip: tmpfs cannot be mounted here");
    const fs::path file = mountPoint / "Tonalvia.dat";
    writeFile(file, kOld);
    {
      // 32k is eight pages of 4096 bytes. The old file is written first, then the filler takes
      // what is left until write stops returning a positive count.
      const int fd = ::open((mountPoint / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
      const std::string page(4096, 'x');
      while (::write(fd, page.data(), page.size()) > 0) {
      }
      ::close(fd);
    }
    const bool ok = pc.replaceFile(file.string(), std::string(8192, 'n'));
    std::string found = ok ? "replaced" : "refused";
    for (int code : codes) found += " code " + std::to_string(code);
    // filesIn sorts by byte value, so the capital T of Tonalvia.dat comes before filler in the
    // reported text.
    found += readFile(file) == kOld ? " intact" : " changed";
    for (const std::string& name : filesIn(mountPoint)) found += " " + name;
    report(found);
  }
  ::close(pipeFds[1]);
  std::string found;
  char buf[256];
  // The read loop ends when no write end is open any more, which is why the parent closes its own
  // copy first.
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) found.append(buf, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "refused code 57 intact Tonalvia.dat filler");
}

}  // namespace
}  // namespace tonalvia::test
