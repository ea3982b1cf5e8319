#pragma once
// What the reliability tests share: running shell steps in a mount namespace of their own, the
// messages the program ends with, and what a save may leave behind.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tonalvia::test::reliability {

// Runs the shell `body` with "$1" = `dir` and "$2" = the replay tool in a private mount namespace
// (as root) or a user namespace in which the caller is root; nothing when this machine allows
// neither, with the reason in `skip`.
std::optional<ProcessResult> runInMountNamespace(const std::string& body,
                                                 const std::filesystem::path& dir,
                                                 std::string& skip);

// The start-up messages.
inline const std::string kHint1 = "Fehler:  Möglicherweise fehlt Datei Tonalvia.dat";
inline const std::string kHint2 = "         Bitte Tonalvia.txt lesen.";
inline const std::string kInconsistent1 = "Datei tonalvia.dat fehlerhaft.";
inline const std::string kInconsistent2 = "Programm wird abgebrochen.";

// Files in `dir` other than the ones named: what a save may have left behind.
std::vector<std::string> strayFiles(const std::filesystem::path& dir,
                                    const std::vector<std::string>& expected);

}  // namespace tonalvia::test::reliability
