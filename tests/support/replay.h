#pragma once
// The replay tool run on a script, in a folder of its own.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/files.h"
#include "support/process.h"

namespace tonalvia::test {

struct ReplayRun : ProcessResult {
  std::filesystem::path dir;  // the folder it ran in; outputs named in the script are here
  std::filesystem::path file(std::string_view name) const { return dir / name; }
};

// Runs tonalvia-replay on `script` in a new temporary folder that holds `settings` as
// Tonalvia.dat (no file at all when settings is nullopt).
ReplayRun runReplay(std::string_view script,
                    std::optional<std::string> settings = deliveredSettings());
// The same in `dir`, which already holds what the run needs; the script goes to script.txt.
ReplayRun runReplayIn(const std::filesystem::path& dir, std::string_view script,
                      std::chrono::milliseconds timeout = std::chrono::seconds(120));

// Runs the shell `body` with "$1" = `dir` and "$2" = the replay tool in a private mount namespace
// (as root) or a user namespace in which the caller is root, so that it can mount small or full
// file systems; nothing when this machine allows neither, with the reason in `skip`.
std::optional<ProcessResult> runInMountNamespace(const std::string& body,
                                                 const std::filesystem::path& dir,
                                                 std::string& skip);

}  // namespace tonalvia::test
