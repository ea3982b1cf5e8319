#pragma once
// What the reliability tests share: running a program with its peak memory measured, running
// shell steps in a mount namespace of their own, and the messages the program ends with.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/window_harness.h"

namespace tonalvia::test::reliability {

bool isRoot();

// A finished child process: its status (128 + signal when killed), its output, and the largest
// resident set it ever had (getrusage of the child, in KiB).
struct Measured {
  int exitStatus = -1;
  bool timedOut = false;
  std::string out, err;
  long maxRssKiB = 0;
  // The resident set (KiB) read every 20 ms while it ran, with the seconds since its start.
  struct RssSample {
    double seconds;
    long kiB;
  };
  std::vector<RssSample> rss;
  double seconds = 0;  // how long it ran
};
// Runs args[0] in `dir` with no standard input and `env` added to the environment; output goes
// through files in `dir`, so a child that prints a lot never blocks on a pipe.
Measured runMeasured(const std::vector<std::string>& args, const std::filesystem::path& dir,
                     std::chrono::milliseconds timeout, const std::vector<std::string>& env = {});

// The replay tool on `script` in `dir` (which already holds what the run needs).
Measured runReplayIn(const std::filesystem::path& dir, const std::string& script,
                     std::chrono::milliseconds timeout = std::chrono::seconds(120));

// Runs the shell `body` with "$1" = `dir` and "$2" = the replay tool in a private mount namespace
// (as root) or a user namespace in which the caller is root; nothing when this machine allows
// neither, with the reason in `skip`.
std::optional<Measured> runInMountNamespace(const std::string& body,
                                            const std::filesystem::path& dir, std::string& skip);

// The start-up messages.
inline const std::string kHint1 = "Fehler:  Möglicherweise fehlt Datei Tonalvia.dat";
inline const std::string kHint2 = "         Bitte Tonalvia.txt lesen.";
inline const std::string kInconsistent1 = "Datei tonalvia.dat fehlerhaft.";
inline const std::string kInconsistent2 = "Programm wird abgebrochen.";

// A settings file of the delivered values with these donor lines and the right check value.
std::string settingsWithDonorLines(const std::string& l1, const std::string& l2,
                                   const std::string& l3, const std::string& l4);

// Files in `dir` other than the ones named: what a save may have left behind.
std::vector<std::string> strayFiles(const std::filesystem::path& dir,
                                    const std::vector<std::string>& expected);

}  // namespace tonalvia::test::reliability
