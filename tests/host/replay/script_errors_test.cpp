// Scripts the tool cannot or must not run, end to end: every one ends with a message and exit
// status 2 before the program starts (out of memory: 3), and the files an editor writes (a
// byte-order mark, CR line ends) run as they read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

struct BadScript {
  const char* name;
  // Prepares the folder (which holds the delivered Tonalvia.dat) and returns the script's path
  // as the tool is given it.
  std::function<std::string(const fs::path& dir)> make;
  int status;
  std::string err;  // what standard error holds
};
void PrintTo(const BadScript& c, std::ostream* os) {
  *os << c.name;
}

std::function<std::string(const fs::path&)> script(std::string text) {
  return [text](const fs::path& dir) {
    writeFile(dir / "script.txt", text);
    return std::string("script.txt");
  };
}
std::function<std::string(const fs::path&)> scriptAnd(std::string text,
                                                      std::function<void(const fs::path&)> more) {
  return [text, more](const fs::path& dir) {
    more(dir);
    writeFile(dir / "script.txt", text);
    return std::string("script.txt");
  };
}

const std::string kOverwrite = "is the settings file Tonalvia.dat; an output must not overwrite it";

const BadScript kBadScripts[] = {
    {"Folder",
     [](const fs::path& dir) {
       fs::create_directory(dir / "scripts");
       return std::string("scripts");
     },
     2, "cannot read scripts: it is a folder, not a script"},
    {"Missing", [](const fs::path&) { return std::string("none.txt"); }, 2,
     "cannot read none.txt: No such file or directory"},
    // Opens, and fails at its first read.
    {"ReadError", [](const fs::path&) { return std::string("/proc/self/mem"); }, 2,
     "cannot read /proc/self/mem: Input/output error"},
    {"WaitBeyondTheLimit", script("wait 1\nwait 100000001\n"), 2,
     "line 2: wait: \"100000001\" is more than 100000000 seconds"},
    {"HoldBeyondTheLimit", script("hold SPACE 100000000.5\n"), 2,
     "line 1: hold: \"100000000.5\" is more than 100000000 seconds"},
    {"WaitNotANumber", script("wait 1e3\n"), 2,
     "line 1: wait: \"1e3\" is not a number of seconds (digits with an optional decimal point)"},
    // U+263A is what code page 437 shows for the control code 1.
    {"TypeAControlCode", script("type a\xE2\x98\xBA\n"), 2,
     "line 1: type: \"\xE2\x98\xBA\" is code page 437 character 1, a control code; control "
     "codes cannot be typed"},
    {"TypeNoCodePageCharacter", script("type \xE2\x82\xAC\n"), 2,
     "line 1: type: \"\xE2\x82\xAC\" is not a code page 437 character"},
    {"ShotOverTheSettingsFile", script("wait 1\nshot Tonalvia.dat\n"), 2,
     "line 2: shot: \"Tonalvia.dat\" " + kOverwrite},
    {"AudioByAnotherSpelling",
     scriptAnd("audio sub/../Tonalvia.dat\n",
               [](const fs::path& dir) { fs::create_directory(dir / "sub"); }),
     2, "line 1: audio: \"sub/../Tonalvia.dat\" " + kOverwrite},
    {"TonesThroughALink",
     scriptAnd("tones log.txt\n",
               [](const fs::path& dir) { fs::create_symlink("Tonalvia.dat", dir / "log.txt"); }),
     2, "line 1: tones: \"log.txt\" " + kOverwrite},
    {"FinalThroughAHardLink",
     scriptAnd(
         "wait 1\n\nfinal end.png\n",
         [](const fs::path& dir) { fs::create_hard_link(dir / "Tonalvia.dat", dir / "end.png"); }),
     2, "line 3: final: \"end.png\" " + kOverwrite},
    // The settings file is a link: its target is what a save writes, and what must be kept.
    {"ShotOverTheLinksTarget",
     scriptAnd("shot real.dat\n",
               [](const fs::path& dir) {
                 fs::rename(dir / "Tonalvia.dat", dir / "real.dat");
                 fs::create_symlink("real.dat", dir / "Tonalvia.dat");
               }),
     2, "line 1: shot: \"real.dat\" " + kOverwrite},
    // No settings file yet: a shot would become it, and the next start would read a picture.
    {"FinalWhereTheMissingSettingsFileBelongs",
     scriptAnd("final ./Tonalvia.dat\n",
               [](const fs::path& dir) { fs::remove(dir / "Tonalvia.dat"); }),
     2, "line 1: final: \"./Tonalvia.dat\" " + kOverwrite},
    // Outputs that land on each other, on the script, or where the tool prints: refused at the
    // later line, before the first writes anything.
    {"ShotOverARecording", script("audio clash.out\nwait 1\nshot clash.out\n"), 2,
     "line 3: shot: \"clash.out\" is the output of line 1 already; two outputs must not share a "
     "file"},
    {"FinalOverAToneLogByAnotherSpelling",
     scriptAnd("final ./sub/../log.txt\ntones log.txt\n",
               [](const fs::path& dir) { fs::create_directory(dir / "sub"); }),
     2, "line 2: tones: \"log.txt\" is the output of line 1 already"},
    {"TwoShotsThroughALink",
     scriptAnd("shot a.png\nwait 1\nshot b.png\n",
               [](const fs::path& dir) { fs::create_symlink("a.png", dir / "b.png"); }),
     2, "line 3: shot: \"b.png\" is the output of line 1 already"},
    {"AudioOverTheScript", script("wait 1\naudio script.txt\n"), 2,
     "line 2: audio: \"script.txt\" is the script itself; an output must not overwrite it"},
    {"ShotOverTheScriptThroughALink",
     [](const fs::path& dir) {
       fs::create_directory(dir / "scripts");
       writeFile(dir / "scripts" / "run.txt", "shot picture.png\n");
       fs::create_symlink("scripts/run.txt", dir / "picture.png");
       return std::string("scripts/run.txt");
     },
     2, "line 1: shot: \"picture.png\" is the script itself"},
    {"AudioOnStandardOutput", script("audio /dev/stdout\n"), 2,
     "line 1: audio: \"/dev/stdout\" is the tool's standard output, where the line that ends "
     "the run goes; an output must not share it"},
    {"TonesOnStandardError", script("wait 1\ntones /proc/self/fd/2\n"), 2,
     "line 2: tones: \"/proc/self/fd/2\" is the tool's standard error"},
    // Bytes no line may hold, in any command or comment; no message holds a raw control byte.
    {"NulInAFileName", script(std::string("wait 1\nshot a\0b.png\n", 19)), 2,
     "line 2: the line holds a NUL byte at column 7; no command takes one"},
    {"NulInACommand", script(std::string("key\0 ENTER\n", 11)), 2,
     "line 1: the line holds a NUL byte at column 4"},
    {"CarriageReturnInsideALine", script("wait 1\r\nkey ENTER\rshot a.png\r\n"), 2,
     "line 2: the line holds a carriage return at column 10 that does not end it"},
    {"EscapeInAComment", script("# \x1b[2J\nwait 1\n"), 2,
     "line 1: the line holds an escape character (code 27) at column 3"},
    {"ControlCodeInAKeyName", script("key \x07\n"), 2, "line 1: key: unknown key name \"\\x07\""},
    {"ControlCodeInACommand", script("wa\x01it 1\n"), 2, "line 1: unknown command \"wa\\x01it\""},
    {"ControlCodeInTheScriptsName",
     [](const fs::path& dir) {
       writeFile(dir / "s\x1b[31m.txt", "jump\n");
       return std::string("s\x1b[31m.txt");
     },
     2, "s\\x1b[31m.txt, line 1: unknown command \"jump\""},
};

// Every name in the folder and its subfolders, with the size of each file.
std::string folderListing(const fs::path& dir) {
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string entry = fs::relative(e.path(), dir).string();
    if (e.is_regular_file() && !e.is_symlink()) entry += " " + std::to_string(e.file_size());
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end());
  std::string all;
  for (const std::string& entry : entries) all += entry + "\n";
  return all;
}

class BadScripts : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScripts, EndBeforeTheProgramStarts) {
  const BadScript& c = GetParam();
  const fs::path dir = makeTempDir("bad-script");
  writeFile(dir / "Tonalvia.dat", deliveredSettings());
  const std::string path = c.make(dir);
  const std::string before = folderListing(dir);
  const ProcessResult r = runProcess({replayTool().string(), path}, dir, std::chrono::seconds(60));
  EXPECT_EQ(r.exitStatus, c.status) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  EXPECT_EQ(r.err.rfind("tonalvia-replay: ", 0), 0u) << r.err;
  for (const char ch : r.err)
    EXPECT_TRUE(static_cast<unsigned char>(ch) >= 32 || ch == '\n')
        << "raw control byte in " << r.err;
  // Nothing was run: the settings file, where there is one, is the delivered file still, and
  // no output was written (not "a" for "a\0b.png", nothing over the script).
  EXPECT_EQ(folderListing(dir), before);
  if (fs::exists(dir / "Tonalvia.dat")) {
    EXPECT_EQ(readFile(dir / "Tonalvia.dat"), deliveredSettings());
  }
}

INSTANTIATE_TEST_SUITE_P(Tool, BadScripts, ::testing::ValuesIn(kBadScripts),
                         [](const auto& tp) { return std::string(tp.param.name); });

// What editors write: a byte-order mark, CR LF and CR CR LF line ends. The outputs get the names
// as they read, without a CR.
TEST(ScriptFiles, ByteOrderMarkAndCarriageReturnsAreNotPartOfTheLines) {
  const ReplayRun run =
      runReplay("\xEF\xBB\xBFwait 1\r\nshot a.png\r\r\nwait 1\r\r\r\nshot Tonalvia.dat.png\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "script ended at 2.000 s\n");
  EXPECT_TRUE(fs::exists(run.file("a.png")));
  EXPECT_TRUE(fs::exists(run.file("Tonalvia.dat.png")));
  EXPECT_FALSE(fs::exists(run.file("a.png\r")));
}

// A script larger than the memory the tool may have: a message and status 3, not an abort.
TEST(ScriptFiles, OutOfMemoryIsReportedWithStatus3) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more than the limit";
  const fs::path dir = makeTempDir("huge-script");
  writeFile(dir / "Tonalvia.dat", deliveredSettings());
  writeFile(dir / "script.txt", "");
  fs::resize_file(dir / "script.txt", std::uintmax_t{1} << 30);  // sparse: no room on the disk
  const ProcessResult r = runProcess(
      {"/bin/sh", "-c", "ulimit -v 131072\nexec \"$0\" script.txt", replayTool().string()}, dir,
      std::chrono::seconds(60));
  EXPECT_EQ(r.exitStatus, 3) << r.err;
  EXPECT_EQ(r.err, "tonalvia-replay: out of memory\n");
}

}  // namespace
}  // namespace tonalvia::test
