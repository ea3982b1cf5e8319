#pragma once
// The programs' command lines, read the way users of other programs expect: `--help` and
// `--version` print and end the program with status 0 before anything else happens (no window,
// no settings file, no display needed), and anything not understood is a usage message and
// status 2. Each program describes its own options in a table; a new option is a new row.
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tonalvia::cli {

struct Option {
  std::string_view name;      // without the leading "--"
  std::string_view argument;  // how the help names its value ("left|right|both"); empty: none
  std::string_view help;      // one line
};

struct Usage {
  std::string_view program = {};   // "tonalvia"
  std::string_view operands = {};  // as the usage line shows them ("SCRIPT"); empty: none
  std::size_t minOperands = 0, maxOperands = 0;
  std::string_view summary = {};  // one line saying what the program does
  std::span<const Option> options = {};
};

// What a command line asked for: the options given with their values (in order; a flag has an
// empty value) and the operands.
struct CommandLine {
  std::vector<std::pair<std::string_view, std::string>> options;
  std::vector<std::string> operands;
  // The value of the last `name` given; nothing when it was not given.
  std::optional<std::string> value(std::string_view name) const;
};

// The version that `--version` prints.
std::string_view version();

// Reads `args` (argv without argv[0]). Either the command line to run with, or the exit status
// the program ends with at once: 0 after the help or the version went to `out`, 2 after a usage
// message went to `err`.
std::variant<CommandLine, int> parse(const Usage& usage, std::span<char* const> args,
                                     std::ostream& out, std::ostream& err);

// For a program that checks a value itself (`--ear sideways`): says what is wrong and how to get
// help on `err` (control bytes in it made visible), and gives the exit status 2.
int usageError(const Usage& usage, std::string_view message, std::ostream& err);

}  // namespace tonalvia::cli
