// Outputs that cannot be written whole, because the file system is full or the file may grow no
// further: none is left behind, empty or cut, to pass for a picture or a recording, and the only
// message is the tool's own. Before, a picture stayed as an empty or cut file and libpng printed
// its own "libpng error: Write Error" beside the tool's message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

struct CutOutput {
  const char* name;
  const char* script;
  const char* file;
};
void PrintTo(const CutOutput& c, std::ostream* os) {
  *os << c.name;
}

// Every one several kilobytes: a start screen's picture is about 4 KB, a second of sound 192 KB.
const CutOutput kCutOutputs[] = {
    {"Shot", "wait 4.5\nshot msg.png\nwait 1\n", "msg.png"},
    {"Final", "final final.png\nwait 4.5\n", "final.png"},
    {"Recording", "audio sound.wav\nwait 1\n", "sound.wav"},
    // A hearing test's sweep: a line per tone, some hundred kilobytes.
    {"ToneLog", "tones log.txt\nwait 4.5\nkey 1\nwait 0.5\nkey ENTER\nwait 6\n", "log.txt"},
    // A link to the file: the file it leads to is the one that goes.
    {"ShotThroughALink", "wait 4.5\nshot link.png\n", "link.png"},
};

class CutOutputs : public ::testing::TestWithParam<CutOutput> {};

TEST_P(CutOutputs, LeaveNothingAndOneMessageOfTheTool) {
  const CutOutput& c = GetParam();
  const fs::path dir = makeTempDir("cut-output");
  writeFile(dir / "Tonalvia.dat", deliveredSettings());
  writeFile(dir / "script.txt", c.script);
  const bool link = std::string(c.file) == "link.png";
  if (link) fs::create_symlink("real.png", dir / c.file);
  // Files may grow to a kilobyte or two (the shell's unit), and a write past that fails with
  // EFBIG instead of ending the process: what a full file system does, without one.
  const ProcessResult r = runProcess(
      {"/bin/sh", "-c", "trap '' XFSZ\nulimit -f 2\nexec \"$0\" script.txt", replayTool().string()},
      dir, std::chrono::seconds(60));
  EXPECT_EQ(r.exitStatus, 2) << r.err;
  EXPECT_EQ(r.out.rfind("script ended at ", 0), 0u) << r.out;
  // One line, the tool's, naming the file (and, for a picture, why).
  EXPECT_EQ(r.err.rfind(std::string("tonalvia-replay: cannot write ") + c.file, 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(r.err.find("libpng"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / (link ? "real.png" : c.file))) << "a cut output was left";
  EXPECT_EQ(readFile(dir / "Tonalvia.dat"), deliveredSettings());
}

INSTANTIATE_TEST_SUITE_P(FullDisk, CutOutputs, ::testing::ValuesIn(kCutOutputs),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace tonalvia::test
