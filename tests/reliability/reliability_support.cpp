/*
 * Tries out a mount namespace with a command that does nothing before running the real shell steps
 * in one, and compares a folder's entries with a list of expected names.
 */
#include "reliability/reliability_support.h"

#include <algorithm>

namespace tonalvia::test::reliability {
namespace fs = std::filesystem;

std::optional<ProcessResult> runInMountNamespace(const std::string& body, const fs::path& dir,
                                                 std::string& skip) {
  // Root gets a private mount namespace; anyone else a user namespace in which they are root.
  const std::string flags = isRoot() ? "-m" : "-rm";
  // Same flags as the real run, so a failure here means the namespace; a later non-zero status is
  // left to the caller.
  const ProcessResult probe =
      runProcess({"/usr/bin/unshare", flags, "/bin/true"}, dir, std::chrono::seconds(10));
  if (probe.exitStatus != 0) {
    skip = "no mount namespace can be made here (unshare: " + probe.err + ")";
    return std::nullopt;
  }
  // The extra "sh" fills $0, which makes the folder $1 and the tool $2.
  return runProcess(
      {"/usr/bin/unshare", flags, "/bin/sh", "-c", body, "sh", dir.string(), replayTool().string()},
      dir, std::chrono::seconds(120));
}

// Looks at the top level only, subfolders and hidden names included; an expected name that is
// absent goes unreported.
std::vector<std::string> strayFiles(const fs::path& dir, const std::vector<std::string>& expected) {
  std::vector<std::string> stray;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) stray.push_back(name);
  }
  // Directory iteration has no specified order.
  std::sort(stray.begin(), stray.end());
  return stray;
}

}  // namespace tonalvia::test::reliability
