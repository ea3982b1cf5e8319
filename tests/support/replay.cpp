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

}  // namespace tonalvia::test
