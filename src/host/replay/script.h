#pragma once
// The replay tool's script: one command per line, parsed completely before the program starts so
// that a typing mistake on the last line does not cost a whole run.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/keyboard.h"
#include "console/time.h"

namespace tonalvia::replay {

// One thing the script does at a virtual time. `wait` lines only move the time on, so they leave
// no event of their own; the last event is always the end of the script.
struct Event {
  enum class Kind { Keys, Hold, Shot, Audio, Tones, Results, End } kind = Kind::End;
  Time at = 0;
  std::vector<Key> keys;  // Keys; Hold: the one key held
  std::string file;       // Shot, Audio, Tones, Results
  int line = 0;           // where it came from, for messages
  // Audio, Tones and Results lines before the first `wait` start with the program, so that they
  // cover everything it does, its start-up included.
  bool atProgramStart = false;
  Time holdFor = 0;  // Hold: how long the key stays down
};

struct Script {
  // In time order (the order of the lines); ends with the End event at the sum of the waits.
  std::vector<Event> events;
  // `final` lines, wherever they stand.
  struct FinalShot {
    std::string file;
    int line = 0;
  };
  std::vector<FinalShot> finalShots;
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// The longest `wait` and `hold`, and the longest script, in seconds.
inline constexpr long long kMaxScriptSeconds = 100'000'000;

// A UTF-8 byte-order mark at its start is skipped; lines may end in LF, CR LF or more CRs.
std::variant<Script, ScriptError> parseScript(std::string_view text);

// The first output (`shot`, `audio`, `tones`, `results`,
// `final`, in the order of the lines) that would
// land where it destroys something, through any path (a link, another spelling, a hard link, a
// file not there yet): on the settings file `settingsFile`, on the script `scriptFile`, on the
// tool's standard output or error, or on the file of an earlier output. Looked up in the file
// system as it is now.
std::optional<ScriptError> misplacedOutput(const Script& script, const std::string& settingsFile,
                                           const std::string& scriptFile);

// The key a script's key name stands for (ENTER, UP, F1, one printable character, ...).
std::optional<Key> keyFromName(std::string_view name);

// Virtual time written as seconds with a fixed number of decimals, rounded to nearest
// ("12.345" for three decimals), computed exactly from the integer time.
std::string formatSeconds(Time t, int decimals);

}  // namespace tonalvia::replay
