/*
 * Reads an argument list in one pass, checking each option against the rows the program hands in
 * and two built-in ones. The first argument that cannot be accepted goes through usageError, whose
 * status parse passes on, so a caller gets either a complete command line or an exit status. The
 * help is printed from the same rows that the lookup searches, so an accepted option is also a
 * listed one.
 */
#include "command_line/command_line.h"

#include <algorithm>

#include "console/visible_text.h"

namespace tonalvia::cli {
namespace {

// Neither row takes a value, so "--help=x" is refused before any help is printed.
constexpr Option kStandard[] = {
    {"help", "", "show this help and exit"},
    {"version", "", "show the version and exit"},
};

void printUsageLine(const Usage& usage, std::ostream& s) {
  s << "usage: " << usage.program << " [OPTION]...";
  if (!usage.operands.empty()) s << ' ' << usage.operands;
  s << '\n';
}

std::string optionColumn(const Option& o) {
  std::string text = "  --" + std::string(o.name);
  if (!o.argument.empty()) text += " " + std::string(o.argument);
  return text;
}

void printHelp(const Usage& usage, std::ostream& s) {
  printUsageLine(usage, s);
  s << usage.summary << "\n\nOptions:\n";
  std::vector<Option> all(usage.options.begin(), usage.options.end());
  all.insert(all.end(), std::begin(kStandard), std::end(kStandard));
  // The widest left column must be known before the first row is printed. With only the standard
  // rows it is 11 ("  --version"), so "  --help", 8 long, gets 11 - 8 + 2 = 5 spaces.
  std::size_t width = 0;
  for (const Option& o : all) width = std::max(width, optionColumn(o).size());
  for (const Option& o : all) {
    const std::string column = optionColumn(o);
    s << column << std::string(width - column.size() + 2, ' ') << o.help << '\n';
  }
  s << "\nThe manual page " << usage.program << "(1) tells more.\n";
}

// The result points into the caller's table or kStandard, and is null for an unknown name.
const Option* find(const Usage& usage, std::string_view name) {
  for (const Option& o : usage.options)
    if (o.name == name) return &o;
  for (const Option& o : kStandard)
    if (o.name == name) return &o;
  return nullptr;
}

}  // namespace

// Searches from the back, so "--ear left --ear right" gives "right". A flag that was given yields
// an empty string, not nullopt.
std::optional<std::string> CommandLine::value(std::string_view name) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->first == name) return it->second;
  return std::nullopt;
}

std::string_view version() {
  return TONALVIA_VERSION;
}

int usageError(const Usage& usage, std::string_view message, std::ostream& err) {
  // The message quotes what was typed, which may hold anything a terminal acts on.
  err << usage.program << ": " << visibleText(message) << '\n';
  printUsageLine(usage, err);
  err << "Try '" << usage.program << " --help' for more information.\n";
  return 2;
}

std::variant<CommandLine, int> parse(const Usage& usage, std::span<char* const> args,
                                     std::ostream& out, std::ostream& err) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" is an operand by convention (standard input), and "--" ends the options, so
    // that a script named "--help" can still be given.
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      line.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!arg.starts_with("--"))
      return usageError(usage, "unknown option '" + std::string(arg) + "'", err);
    const std::size_t eq = arg.find('=');
    // In "--ear=left" eq is 5, so the name is the 3 characters from index 2. Only the first '='
    // splits; later ones belong to the value.
    const std::string_view name = arg.substr(2, eq == std::string_view::npos ? arg.npos : eq - 2);
    const Option* option = find(usage, name);
    if (!option) return usageError(usage, "unknown option '--" + std::string(name) + "'", err);
    std::string value;
    if (option->argument.empty()) {
      if (eq != std::string_view::npos)
        return usageError(usage, "option '--" + std::string(name) + "' takes no value", err);
    } else if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even "--help", and the increment keeps
      // the loop from reading it again.
      value = args[++i];
    } else {
      return usageError(usage, "option '--" + std::string(name) + "' needs a value", err);
    }
    // Help and version end the reading where they stand: what follows them is not looked at.
    if (name == "help") {
      printHelp(usage, out);
      return 0;
    }
    if (name == "version") {
      out << usage.program << ' ' << version() << '\n'
          << "(c) 2026 Talwiesen GmbH, free software under the GNU General Public License,\n"
          << "version 2 or (at your option) any later version; there is no warranty.\n";
      return 0;
    }
    // The key views the table's text, which must therefore outlive the returned line.
    line.options.emplace_back(option->name, std::move(value));
  }
  // Operands are counted only after the loop, so "--help" works without the required ones.
  if (line.operands.size() < usage.minOperands)
    return usageError(usage, "missing " + std::string(usage.operands), err);
  if (line.operands.size() > usage.maxOperands)
    return usageError(usage, "unexpected argument '" + line.operands[usage.maxOperands] + "'", err);
  return line;
}

}  // namespace tonalvia::cli
