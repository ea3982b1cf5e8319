// Saves where the file cannot be replaced by a new one but is itself writable: a file
// bind-mounted into the folder (the rename over it fails as busy, usual in containers and
// sandboxes) and a folder the user may not write (no new file can be made beside it). The file
// is then written in place, whole, without a word; before, the write-protection message showed
// and the values were lost at the next start. The same where no inode is left for a new file,
// and where a new file could not take the old one's owner and group (a group member's save took
// the file from its owner). A save as root keeps the owner and group of the user's file.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

// Shell steps: $D is the (empty) folder the program runs in, $O the test's folder with
// settings.dat; RUN names the command that runs the replay tool; `after` is what the file holds
// then. Each ends in the folder $D with its Tonalvia.dat in place.
struct Place {
  const char* name;
  bool rootOnly;
  bool mountNamespace;
  // Runs the tool as nobody, who may not reach the build tree: its folders and its copy of the
  // tool lie under the system's temporary folder.
  bool anotherUser;
  const char* setUp;
  const char* owner = nullptr;  // the file's "uid:gid mode" after the save, where it matters
};
void PrintTo(const Place& c, std::ostream* os) {
  *os << c.name;
}

const Place kPlaces[] = {
    {"BindMountedFile", true, true, false,
     "cp \"$O/settings.dat\" \"$O/outside.dat\"\n: >\"$D/Tonalvia.dat\"\n"
     "mount --bind \"$O/outside.dat\" \"$D/Tonalvia.dat\"\n"},
    // As root the folder's mode would not stop the tool, so it runs as nobody.
    {"FolderTheUserMayNotWrite", true, false, true,
     "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\nchmod 666 \"$D/Tonalvia.dat\"\n"
     "chmod 755 \"$D\" \"$O\"\nchmod 777 \"$O/shots\"\nchmod 644 \"$O/script.txt\"\n"
     "RUN=\"setpriv --reuid=65534 --regid=65534 --clear-groups\"\n"},
    // A sticky folder (as /tmp): nobody may make the new file there but not rename it over
    // root's file, which it may write.
    {"StickyFolderOfAnotherUsersFile", true, false, true,
     "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\nchmod 666 \"$D/Tonalvia.dat\"\n"
     "chmod 1777 \"$D\"\nchmod 755 \"$O\"\nchmod 777 \"$O/shots\"\nchmod 644 \"$O/script.txt\"\n"
     "RUN=\"setpriv --reuid=65534 --regid=65534 --clear-groups\"\n"},
    {"FolderOfModeReadOnly", false, false, false,
     "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\nchmod 555 \"$D\"\n"},
    // Not in place: replaced as usual, but the user's file stays the user's.
    {"UsersFileSavedByRoot", true, false, false,
     "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\n"
     "chown 65534:65534 \"$D/Tonalvia.dat\"\nchmod 640 \"$D/Tonalvia.dat\"\n",
     "65534:65534 640"},
    // No inode left for the new file: the file itself has its room.
    {"NoInodeLeft", true, true, false,
     "mount -t tmpfs -o size=1m,nr_inodes=2,mode=0755 tmpfs \"$D\"\n"
     "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\n"},
    // A member of the file's group saves root's group-writable file in a folder open to all: a
    // new file would be the member's, so the file is written in place and stays root's.
    {"GroupMemberSavesAnotherUsersFile", true, false, true,
     "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\nchown 0:100 \"$D/Tonalvia.dat\"\n"
     "chmod 664 \"$D/Tonalvia.dat\"\nchmod 777 \"$D\"\n"
     "chmod 755 \"$O\"\nchmod 777 \"$O/shots\"\nchmod 644 \"$O/script.txt\"\n"
     "RUN=\"setpriv --reuid=65534 --regid=65534 --groups=100\"\n",
     "0:100 664"},
};

class SaveInPlace : public ::testing::TestWithParam<Place> {};

TEST_P(SaveInPlace, WritesTheFileWholeWithoutAMessage) {
  const Place& c = GetParam();
  if (c.rootOnly && !isRoot()) GTEST_SKIP() << "needs root";
  if (!c.rootOnly && isRoot()) GTEST_SKIP() << "root writes into any folder whatever its mode";
  const fs::path o =
      c.anotherUser ? makeSharedTempDir("save-in-place") : makeTempDir("save-in-place");
  const fs::path tool = c.anotherUser ? replayToolForAnotherUser() : replayTool();
  fs::create_directory(o / "work");
  // custom.dat's values: parameter II .5, typed .25 and saved.
  const std::string before =
      "9.99999977648258E-3,2.5,1,1000,15,15,15,40,\"Beispiel GmbH\","
      "\"Abteilung Service\",\"Am Markt 3\",\"\"\r\n";
  std::string after = before;
  after.replace(0, 19, ".25");
  writeFile(o / "settings.dat", before);
  writeFile(o / "script.txt",
            "wait 4.5\nkey 4\nwait 0.3\nkey 4\nwait 0.3\ntype .25\nkey ENTER\n"
            "wait 0.3\nkey 9\nwait 0.5\nshot " +
                (o / "shots" / "menu.png").string() + "\n");
  const std::string body = std::string("set -e\nD=\"$1/work\"; O=\"$1\"; REPLAY=\"$2\"; RUN=\n") +
                           "mkdir \"$O/shots\"\n" + c.setUp +
                           "cd \"$D\"\nset +e\n"
                           "$RUN \"$REPLAY\" \"$O/script.txt\" >\"$O/stdout\" 2>\"$O/stderr\"\n"
                           "echo $? >\"$O/status\"\n"
                           "ls -A \"$D\" >\"$O/left\"\ncat \"$D/Tonalvia.dat\" >\"$O/after\"\n"
                           "stat -c '%u:%g %a' \"$D/Tonalvia.dat\" >\"$O/owner\"\n"
                           "chmod 755 \"$D\"\n";
  std::optional<ProcessResult> run;
  std::string skip;
  if (c.mountNamespace) {
    run = runInMountNamespace(body, o, skip);
    if (!run) GTEST_SKIP() << skip;
  } else {
    run = runProcess({"/bin/sh", "-c", body, "sh", o.string(), tool.string()}, o,
                     std::chrono::seconds(120));
  }
  ASSERT_EQ(run->exitStatus, 0) << "the folder could not be set up: " << run->err;

  EXPECT_EQ(readFile(o / "status"), "0\n") << readFile(o / "stderr");
  EXPECT_EQ(readFile(o / "stderr"), "");
  EXPECT_EQ(readFile(o / "after"), after);
  EXPECT_EQ(readFile(o / "left"), "Tonalvia.dat\n") << "something of the attempt was left";
  // Half a second after the 9 the main menu stands, not the write-protection message.
  EXPECT_EQ(readShot(o / "shots" / "menu.png").at(55, 50), 14);
  if (c.owner != nullptr) {
    EXPECT_EQ(readFile(o / "owner"), std::string(c.owner) + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Saving, SaveInPlace, ::testing::ValuesIn(kPlaces),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace tonalvia::test
