// Leaving the settings writes the file: the bytes it writes, and what happens when it cannot
// (read-only file, read-only folder, full disk): the message, the old file kept byte for byte,
// the new values still in force for the rest of the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_checks.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

TEST(Saving, TheRecommendedToneLengthIsWrittenWithItsLongExpansion) {
  const ReplayRun run = runReplay(
      std::string(kIntoSettings) + "key 4\nwait 0.3\nkey ENTER\nwait 0.3\nkey 9\nwait 0.5\n",
      readFile(fixture("settings", "custom.dat")));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(readFile(run.file("Tonalvia.dat")),
            "9.99999977648258E-3,2.5,1,1000,15,15,15,40,"
            "\"Beispiel GmbH\",\"Abteilung Service\",\"Am Markt 3\",\"\"\r\n");
}

// A file the program wrote itself comes back byte for byte when nothing was changed: the donor
// lines and the check value untouched, also a donor line with commas and code page 437 letters.
class UnchangedSave : public ::testing::TestWithParam<const char*> {};

TEST_P(UnchangedSave, RewritesTheFileByteForByte) {
  const std::string before = std::string(GetParam()) == "delivered"
                                 ? deliveredSettings()
                                 : readFile(fixture("settings", GetParam()));
  const ReplayRun run = runReplay(std::string(kIntoSettings) + "key 9\nwait 0.5\n", before);
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(readFile(run.file("Tonalvia.dat")), before);
}

INSTANTIATE_TEST_SUITE_P(Files, UnchangedSave,
                         ::testing::Values("farbe.dat", "custom.dat", "commas.dat", "delivered"),
                         [](const auto& tpi) {
                           std::string n = tpi.param;
                           return n.substr(0, n.find('.'));
                         });

// ---- Failing saves ------------------------------------------------------------------------------

// How a folder is made unwritable, as shell steps: $D is the folder the program runs in (empty
// when they start), $O the test's own folder, which holds settings.dat.
struct Protection {
  const char* name;
  bool needsMountNamespace;
  const char* setUp;
  const char* tearDown;
  const char* leftInFolder;  // `ls -A` of $D afterwards
};

bool isRoot() {
  return ::geteuid() == 0;
}

const Protection kReadOnlyFile{"ReadOnlyFile", false,
                               "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\n"
                               "chmod 444 \"$D/Tonalvia.dat\"\n",
                               "", "Tonalvia.dat\n"};
// Root writes into any folder whatever its mode, so for root the folder is mounted read-only.
const Protection kReadOnlyFolderMounted{"ReadOnlyFolder", true,
                                        "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\n"
                                        "mount --bind \"$D\" \"$D\"\n"
                                        "mount -o remount,bind,ro \"$D\"\n",
                                        "", "Tonalvia.dat\n"};
// A writable file in a folder of this mode is written in place (save_in_place_test), so here
// the file is read-only too.
const Protection kReadOnlyFolderChmod{"ReadOnlyFolder", false,
                                      "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\n"
                                      "chmod 444 \"$D/Tonalvia.dat\"\nchmod 555 \"$D\"\n",
                                      "chmod 755 \"$D\"\n", "Tonalvia.dat\n"};
// Eight pages of disk, all taken but the one the settings file holds.
const Protection kFullDisk{"FullDisk", true,
                           "mount -t tmpfs -o size=32k tmpfs \"$D\"\n"
                           "cp \"$O/settings.dat\" \"$D/Tonalvia.dat\"\n"
                           "dd if=/dev/zero of=\"$D/filler\" bs=4096 2>/dev/null || true\n",
                           "", "Tonalvia.dat\nfiller\n"};

struct ProtectedRun {
  int status = -1;
  std::string out, err, left, after;
  fs::path dir;
};

// Runs the replay tool on `script` in a folder protected as `how` says, in a mount namespace of
// its own where that is needed; what is left in the folder is read before the namespace goes.
// Returns nothing (with the reason in `skip`) when this machine cannot protect a folder that way.
std::optional<ProtectedRun> runProtected(const Protection& how, const std::string& settings,
                                         const std::string& scriptWithO, std::string& skip) {
  ProtectedRun r;
  r.dir = makeTempDir("settings-save");
  const fs::path d = r.dir / "work";
  fs::create_directory(d);
  writeFile(r.dir / "settings.dat", settings);
  std::string script = scriptWithO;
  for (std::size_t at; (at = script.find("$O")) != std::string::npos;)
    script.replace(at, 2, r.dir.string());
  writeFile(r.dir / "script.txt", script);

  const std::string body = std::string("set -e\nD=\"$1\"; O=\"$2\"; REPLAY=\"$3\"\n") + how.setUp +
                           "cd \"$D\"\nset +e\n"
                           "\"$REPLAY\" \"$O/script.txt\" >\"$O/stdout\" 2>\"$O/stderr\"\n"
                           "echo $? >\"$O/status\"\ncd \"$O\"\n"
                           "ls -A \"$D\" >\"$O/left\"\ncat \"$D/Tonalvia.dat\" >\"$O/after\"\n" +
                           how.tearDown;
  std::vector<std::string> args;
  if (how.needsMountNamespace) {
    // Root gets a private mount namespace; anyone else a user namespace in which they are root.
    const ProcessResult probe =
        runProcess({"/usr/bin/unshare", isRoot() ? "-m" : "-rm", "/bin/true"}, r.dir,
                   std::chrono::seconds(10));
    if (probe.exitStatus != 0) {
      skip = "no mount namespace can be made here (unshare: " + probe.err + ")";
      return std::nullopt;
    }
    args = {"/usr/bin/unshare", isRoot() ? "-m" : "-rm", "/bin/sh", "-c", body, "sh"};
  } else {
    args = {"/bin/sh", "-c", body, "sh"};
  }
  args.insert(args.end(), {d.string(), r.dir.string(), replayTool().string()});
  const ProcessResult p = runProcess(args, r.dir, std::chrono::seconds(120));
  if (p.exitStatus != 0) {
    skip = "the folder could not be protected: " + p.err;
    return std::nullopt;
  }
  r.status = std::stoi(readFile(r.dir / "status"));
  r.out = readFile(r.dir / "stdout");
  r.err = readFile(r.dir / "stderr");
  r.left = readFile(r.dir / "left");
  r.after = readFile(r.dir / "after");
  return r;
}

// Into parameter II (shown .5), type .25, leave with 9; the failing save's message stands for
// three seconds, then the main menu; parameter II once more shows the value typed. A second
// failing save shows the message again (the first failure was finished), and the hearing test
// after it sweeps with tones of the new length.
constexpr std::string_view kFailingSaveScript =
    "tones $O/tones.txt\n"
    "wait 4.5\nkey 4\nwait 0.3\nkey 4\nwait 0.3\nshot $O/dialog-before.png\n"
    "type .25\nkey ENTER\nwait 0.3\n"
    "key 9\nwait 0.5\nshot $O/message.png\n"
    "wait 2.4\nshot $O/message-late.png\n"  // 2.9 s after the 9
    "wait 0.5\nshot $O/main.png\n"          // 3.4 s after it
    "key 4\nwait 0.3\nkey 4\nwait 0.3\nshot $O/dialog-again.png\n"
    "type .25\nkey ENTER\nwait 0.3\nkey 9\nwait 0.5\nshot $O/message-second.png\n"
    "wait 3\nkey 1\nwait 0.5\nkey ENTER\nwait 3\n";

std::string rowPixels(const Shot& s, int row) {
  return std::string(s.pixels.begin() + 16 * (row - 1) * s.width,
                     s.pixels.begin() + 16 * row * s.width);
}

void PrintTo(const Protection* how, std::ostream* os) {
  *os << how->name;
}

class FailingSave : public ::testing::TestWithParam<const Protection*> {};

TEST_P(FailingSave, ShowsTheMessageKeepsTheFileAndTheNewValues) {
  const Protection& how = *GetParam();
  if (&how == &kReadOnlyFolderChmod && isRoot())
    GTEST_SKIP() << "running as root, whom a folder's mode does not stop";
  if (&how == &kReadOnlyFolderMounted && !isRoot())
    GTEST_SKIP() << "not root: the folder's mode protects it (the other ReadOnlyFolder case)";
  const std::string settings = readFile(fixture("settings", "custom.dat"));
  std::string skip;
  const auto r = runProtected(how, settings, std::string(kFailingSaveScript), skip);
  if (!r) GTEST_SKIP() << skip;
  ASSERT_EQ(r->status, 0) << r->out << r->err;
  EXPECT_EQ(r->err.find("Error"), std::string::npos) << r->err;  // no failure report

  // The old file, byte for byte, and nothing else left behind.
  EXPECT_EQ(r->after, settings);
  EXPECT_EQ(r->left, how.leftInFolder);

  // The message: two lines from column 10 in the text colour (1) on a cleared screen, for three
  // seconds.
  const Shot message = readShot(r->dir / "message.png");
  EXPECT_EQ(inkRow(message, 9, 1, 80, 1), inkOfRow("         Fehler:", 80));
  EXPECT_EQ(inkRow(message, 10, 1, 80, 1),
            inkOfRow("         Diskette oder Datei Tonalvia.dat schreibgeschützt.", 80));
  std::size_t lit = 0;
  for (int y = 0; y < message.height; ++y)
    for (int x = 0; x < message.width; ++x)
      if (message.at(x, y) != 0 && (y < 128 || y >= 160)) ++lit;
  EXPECT_EQ(lit, 0u) << "pixels outside rows 9 and 10";
  EXPECT_TRUE(samePicture(message, readShot(r->dir / "message-late.png")));
  EXPECT_EQ(readShot(r->dir / "main.png").at(55, 50), 14);  // the main menu's title box

  // The value typed is still in force: row 22 shows it, no longer the .5 of the file, and looks
  // as it does when a file holding .25 is loaded.
  const Shot before = readShot(r->dir / "dialog-before.png");
  const Shot again = readShot(r->dir / "dialog-again.png");
  EXPECT_NE(rowPixels(again, 22), rowPixels(before, 22));
  std::string loaded = settings;
  loaded.replace(0, 2, ".25");
  const ReplayRun reference =
      runReplay(std::string(kIntoSettings) + "key 4\nwait 0.3\nshot d.png\n", loaded);
  ASSERT_EQ(reference.exitStatus, 0) << reference.err;
  EXPECT_EQ(rowPixels(again, 22), rowPixels(readShot(reference.file("d.png")), 22));

  EXPECT_TRUE(samePicture(message, readShot(r->dir / "message-second.png")));
  std::istringstream log(readFile(r->dir / "tones.txt"));
  int sweepTones = 0;
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    std::string time, kind, hz, ticks;
    fields >> time >> kind >> hz >> ticks;
    if (kind != "sound") continue;
    ++sweepTones;
    EXPECT_EQ(std::stof(ticks), 0.25f) << line;
  }
  EXPECT_GT(sweepTones, 100);
}

INSTANTIATE_TEST_SUITE_P(Protections, FailingSave,
                         ::testing::Values(&kReadOnlyFile, &kReadOnlyFolderMounted,
                                           &kReadOnlyFolderChmod, &kFullDisk),
                         [](const auto& tpi) {
                           std::string n = tpi.param->name;
                           if (tpi.param == &kReadOnlyFolderMounted) n += "Mounted";
                           if (tpi.param == &kReadOnlyFolderChmod) n += "ByMode";
                           return n;
                         });

}  // namespace
}  // namespace tonalvia::test
