// tonalvia: the program in a window.
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "command_line/command_line.h"
#include "host/sdl/ear.h"
#include "host/sdl/window_host.h"
#include "media/results_file.h"
#include "program/run_program.h"

namespace {

using namespace tonalvia;

// The window's options are rows of a table given as `.options`; a value that the table cannot
// judge (the ear's name) is refused with cli::usageError(kUsage, ...).
constexpr cli::Option kOptions[] = {
    {"ear", "left|right|both",
     "the ear that hears the sound (default both; Ctrl+L, Ctrl+R, Ctrl+B)"},
    {"results", "", "print the results kept in this folder's Tonalvia-Ergebnisse.csv and exit"},
};
constexpr cli::Usage kUsage{
    .program = "tonalvia",
    .summary = "The Tonalvia hearing test in a window, run in the folder that holds Tonalvia.dat.",
    .options = kOptions,
};

// --results: the table of the results file in the current folder, where the window keeps it.
int printResults() {
  media::ResultsTable table;
  std::string error;
  if (!media::loadResultsFile(media::kResultsFileName, table, error)) {
    std::fprintf(stderr, "tonalvia: cannot read %s: %s\n", media::kResultsFileName, error.c_str());
    return 1;
  }
  std::cout << media::formatResultsTable(table) << std::flush;
  return std::cout ? 0 : 1;
}

// Read before anything opens, so that --help, --version and --results need no display and no
// settings file: the ear to play to, or the status to end with at once.
std::variant<sdl::Ear, int> readCommandLine(int argc, char** argv) {
  const auto line = cli::parse(kUsage, {argv + 1, argv + argc}, std::cout, std::cerr);
  if (const int* status = std::get_if<int>(&line)) return *status;
  const cli::CommandLine& given = std::get<cli::CommandLine>(line);
  const std::optional<std::string> ear = given.value("ear");
  std::optional<sdl::Ear> named = sdl::Ear::Both;
  if (ear) named = sdl::earNamed(*ear);
  if (!named)
    return cli::usageError(kUsage, "--ear takes left, right or both, not '" + *ear + "'",
                           std::cerr);
  if (given.value("results")) return printResults();
  return *named;
}

}  // namespace

int main(int argc, char** argv) {
  const auto ear = readCommandLine(argc, argv);
  if (const int* status = std::get_if<int>(&ear)) return *status;
  try {
    sdl::WindowHost host;
    std::string error;
    if (!host.open(error, std::get<sdl::Ear>(ear))) {
      std::fprintf(stderr, "tonalvia: %s\n", error.c_str());
      return 1;
    }
    // Closed while the notice was shown: the program never started.
    if (!host.showSoundNotice()) return 0;
    return runProgramOn(host);
  } catch (const std::exception& e) {
    // Whatever went wrong inside, the user gets one line and a failing status, not an abort.
    std::fprintf(stderr, "tonalvia: internal error: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "tonalvia: internal error\n");
    return 1;
  }
}
