// The programs' command lines: the parser on tables of argument lists, and the built programs
// answering --help and --version where no window could open.
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace tonalvia {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The second text names the value an option takes, and an empty one marks an option without a
// value. That is why "--quiet=yes" is refused while "--ear" on its own asks for a value.
constexpr cli::Option kOptions[] = {
    {"ear", "left|right|both", "which ear hears the sound"},
    {"quiet", "", "say less"},
};
// No operand is needed and one is the most, so an empty list passes and {"a", "b"} fails at 'b'. A
// test that needs other limits changes a copy.
constexpr cli::Usage kUsage{
    .program = "prog",
    .operands = "FILE",
    .minOperands = 0,
    .maxOperands = 1,
    .summary = "Does things.",
    .options = kOptions,
};

// The result holds either the command line that was read or the exit status to end with; out and
// err keep what the parser wrote on the way.
struct Parsed {
  std::variant<cli::CommandLine, int> result;
  std::string out, err;
};

// The argument list is taken by value because argv needs writable char pointers, which point into
// these strings. No program name goes in front: the first string is already the first argument.
Parsed parse(std::vector<std::string> args, const cli::Usage& usage = kUsage) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  // The streams are filled while this line runs, so their texts can be fetched only afterwards;
  // until then out and err are empty placeholders.
  Parsed p{cli::parse(usage, argv, out, err), "", ""};
  p.out = out.str();
  p.err = err.str();
  return p;
}

struct Accepted {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;
};

class AcceptedLines : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLines, GiveTheirOptionsAndOperandsInOrder) {
  const Parsed p = parse(GetParam().args);
  // ASSERT ends the test here on a refusal and prints the parser's message; std::get below would
  // otherwise throw on the wrong alternative.
  ASSERT_TRUE(std::holds_alternative<cli::CommandLine>(p.result)) << p.err;
  const auto& line = std::get<cli::CommandLine>(p.result);
  std::vector<std::pair<std::string, std::string>> options;
  // Copied into plain pairs, the options compare in the order given: "--quiet --ear both" must
  // yield quiet first, with an empty value, then ear.
  for (const auto& [name, value] : line.options) options.emplace_back(name, value);
  EXPECT_EQ(options, GetParam().options);
  EXPECT_EQ(line.operands, GetParam().operands);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, AcceptedLines,
    ::testing::Values(Accepted{{}, {}, {}}, Accepted{{"file.txt"}, {}, {"file.txt"}},
                      Accepted{{"--ear", "left"}, {{"ear", "left"}}, {}},
                      Accepted{{"--ear=right", "f"}, {{"ear", "right"}}, {"f"}},
                      // An empty value given with "=" is a value all the same.
                      Accepted{{"--ear="}, {{"ear", ""}}, {}},
                      Accepted{{"--quiet", "--ear", "both"}, {{"quiet", ""}, {"ear", "both"}}, {}},
                      // A value may look like an option; "--" lets an operand do so too.
                      Accepted{{"--ear", "--quiet"}, {{"ear", "--quiet"}}, {}},
                      Accepted{{"--", "--help"}, {}, {"--help"}}, Accepted{{"-"}, {}, {"-"}}));

// A missing option gives nullopt, which differs from an option given without a value: that one is
// listed with an empty text.
TEST(CommandLine, TheLastValueOfAnOptionGivenTwiceCounts) {
  const Parsed p = parse({"--ear", "left", "--ear", "right"});
  const auto& line = std::get<cli::CommandLine>(p.result);
  EXPECT_EQ(line.value("ear"), "right");
  EXPECT_EQ(line.value("quiet"), std::nullopt);
}

// The expected text is only the middle of the first error line; the test adds "prog: " before it
// and the line end after it.
struct Refused {
  std::vector<std::string> args;
  std::string says;
};

class RefusedLines : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedLines, AreAUsageMessageAndStatus2) {
  const Parsed p = parse(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<int>(p.result));
  EXPECT_EQ(std::get<int>(p.result), 2);
  EXPECT_EQ(p.out, "");
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means
  // "starts with". The line end in the pattern also proves that nothing follows the message.
  EXPECT_EQ(p.err.rfind("prog: " + GetParam().says + "\n", 0), 0u) << p.err;
  EXPECT_NE(p.err.find("usage: prog [OPTION]... FILE\n"), std::string::npos) << p.err;
  EXPECT_NE(p.err.find("'prog --help'"), std::string::npos) << p.err;
}

// "--bogus=1" is reported by its name alone, without the value. In the last case the literals are
// split so that the "c" after \x01 is not read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedLines,
    ::testing::Values(Refused{{"--bogus"}, "unknown option '--bogus'"},
                      Refused{{"--bogus=1"}, "unknown option '--bogus'"},
                      Refused{{"-h"}, "unknown option '-h'"},
                      // An unknown option before --help is still an error.
                      Refused{{"-x", "--help"}, "unknown option '-x'"},
                      Refused{{"--ear"}, "option '--ear' needs a value"},
                      Refused{{"--quiet=yes"}, "option '--quiet' takes no value"},
                      Refused{{"--help=me"}, "option '--help' takes no value"},
                      Refused{{"a", "b"}, "unexpected argument 'b'"},
                      // What was typed is quoted; a control byte in it
                      // is shown, not sent to the terminal.
                      Refused{{"--bo\x1b[2Jgus"}, "unknown option '--bo\\x1b[2Jgus'"},
                      Refused{{"a",
                               "b\x01"
                               "c\x7f"},
                              "unexpected argument 'b\\x01c\\x7f'"}));

// The shared usage allows zero operands, so a copy raises the minimum to one. The message takes
// its word from the operands text, here FILE.
TEST(CommandLine, AMissingOperandIsNamed) {
  cli::Usage one = kUsage;
  one.minOperands = 1;
  const Parsed p = parse({}, one);
  EXPECT_EQ(std::get<int>(p.result), 2);
  EXPECT_EQ(p.err.rfind("prog: missing FILE\n", 0), 0u) << p.err;
}

TEST(CommandLine, HelpListsEveryOptionAndEndsTheReadingWithStatus0) {
  // Whatever follows --help is not looked at: help is given even before a wrong argument.
  const Parsed p = parse({"--quiet", "--help", "--bogus", "a", "b"});
  // Help and errors both come back as an int, so the status tells them apart: 0 with the text on
  // out, 2 with the text on err.
  EXPECT_EQ(std::get<int>(p.result), 0);
  EXPECT_EQ(p.err, "");
  // --help and --version are not in kOptions; the parser adds them after the program's own. The
  // longest entry, "--ear left|right|both" with 21 characters, plus two blanks sets where the
  // descriptions start, so "--quiet" is padded with 16 blanks.
  EXPECT_EQ(p.out,
            "usage: prog [OPTION]... FILE\n"
            "Does things.\n"
            "\n"
            "Options:\n"
            "  --ear left|right|both  which ear hears the sound\n"
            "  --quiet                say less\n"
            "  --help                 show this help and exit\n"
            "  --version              show the version and exit\n"
            "\n"
            "The manual page prog(1) tells more.\n");
}

TEST(CommandLine, VersionNamesTheProgramAndItsVersion) {
  const Parsed p = parse({"--version", "--bogus"});
  EXPECT_EQ(std::get<int>(p.result), 0);
  EXPECT_EQ(p.out.rfind("prog " + std::string(cli::version()) + "\n", 0), 0u) << p.out;
  EXPECT_NE(p.out.find("General Public License"), std::string::npos) << p.out;
  // An empty version would still pass the prefix check above, as "prog " and a line end, so it is
  // ruled out separately.
  EXPECT_FALSE(cli::version().empty());
}

// ---- The built programs ----------------------------------------------------------------------

struct Program {
  std::string name;
  fs::path path;
};

// The window program joins the list only if it was built; the replay tool is listed
// unconditionally.
std::vector<Program> programs() {
  std::vector<Program> list{{"tonalvia-replay", test::replayTool()}};
  if (fs::exists(test::windowProgram())) list.push_back({"tonalvia", test::windowProgram()});
  return list;
}

// No display to open, no settings file to read: the folder is empty and stays so.
test::ProcessResult runWithoutDisplay(const fs::path& program, const std::vector<std::string>& args,
                                      const fs::path& dir) {
  // env removes both display variables from the child's environment. Naming the x11 driver keeps
  // SDL from choosing another one that needs no display, so an attempt to open a window would
  // fail.
  std::vector<std::string> all{
      "/usr/bin/env",  "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
      program.string()};
  all.insert(all.end(), args.begin(), args.end());
  return test::runProcess(all, dir, 30s);
}

TEST(Programs, AnswerHelpAndVersionWithoutADisplayOrASettingsFile) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    const fs::path dir = test::makeTempDir("options");
    const auto help = runWithoutDisplay(p.path, {"--help"}, dir);
    EXPECT_EQ(help.exitStatus, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: " + p.name + " [OPTION]...", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const auto version = runWithoutDisplay(p.path, {"--version"}, dir);
    EXPECT_EQ(version.exitStatus, 0) << version.err;
    // The version is written out here, unlike in the parser's test, so this line has to change
    // along with the programs' version.
    EXPECT_EQ(version.out.rfind(p.name + " 1.0.0\n", 0), 0u) << version.out;
    EXPECT_TRUE(fs::is_empty(dir)) << "the program wrote into its folder";
  }
}

TEST(Programs, RefuseAnUnknownOptionWithStatus2BeforeAnythingElse) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    const fs::path dir = test::makeTempDir("options");
    // With a settings file in place, a missing one cannot be the cause of the status 2 expected
    // below.
    test::writeFile(dir / "Tonalvia.dat", test::deliveredSettings());
    const auto r = runWithoutDisplay(p.path, {"--frobnicate"}, dir);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    // The pattern runs across the line end into the usage line, which fixes the order of the two
    // and lets nothing stand before them.
    EXPECT_EQ(r.err.rfind(p.name + ": unknown option '--frobnicate'\nusage: " + p.name, 0), 0u)
        << r.err;
  }
}

// The window program checks --ear itself: the value is quoted as the others are.
TEST(Programs, QuoteAWrongEarWithoutItsControlBytes) {
  if (!fs::exists(test::windowProgram())) GTEST_SKIP() << "the window program is not built";
  const fs::path dir = test::makeTempDir("options");
  // ESC ]0; up to BEL is the terminal sequence that sets a window title. The message must show
  // both control bytes as the visible text \x1b and \x07.
  const auto r = runWithoutDisplay(test::windowProgram(), {"--ear", "\x1b]0;left\x07"}, dir);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err.rfind("tonalvia: --ear takes left, right or both, not '\\x1b]0;left\\x07'\n", 0),
            0u)
      << r.err;
}

}  // namespace
}  // namespace tonalvia
