#include "support/replay.h"

#include <gtest/gtest.h>

namespace tonalvia::test {

ReplayRun runReplay(std::string_view script, std::optional<std::string> settings) {
  const std::filesystem::path dir = makeTempDir("replay");
  if (settings) writeFile(dir / "Tonalvia.dat", *settings);
  return runReplayIn(dir, script);
}

ReplayRun runReplayIn(const std::filesystem::path& dir, std::string_view script,
                      std::chrono::milliseconds timeout) {
  writeFile(dir / "script.txt", script);
  ReplayRun run;
  static_cast<ProcessResult&>(run) =
      runProcess({replayTool().string(), "script.txt"}, dir, timeout);
  run.dir = dir;
  // A whole hearing test takes a second or two; a hung tool must not hang the suite.
  if (run.timedOut) ADD_FAILURE() << "tonalvia-replay did not finish in time in " << dir;
  return run;
}

std::optional<ProcessResult> runInMountNamespace(const std::string& body,
                                                 const std::filesystem::path& dir,
                                                 std::string& skip) {
  // Root gets a private mount namespace; anyone else a user namespace in which they are root.
  const std::string flags = isRoot() ? "-m" : "-rm";
  const ProcessResult probe =
      runProcess({"/usr/bin/unshare", flags, "/bin/true"}, dir, std::chrono::seconds(10));
  if (probe.exitStatus != 0) {
    skip = "no mount namespace can be made here (unshare: " + probe.err + ")";
    return std::nullopt;
  }
  return runProcess(
      {"/usr/bin/unshare", flags, "/bin/sh", "-c", body, "sh", dir.string(), replayTool().string()},
      dir, std::chrono::seconds(120));
}

}  // namespace tonalvia::test
