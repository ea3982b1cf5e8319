#include "host/replay/script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "console/cp437.h"
#include "console/key_names.h"
#include "console/visible_text.h"

namespace tonalvia::replay {
namespace {

// Scripts are written by hand, so the longest wait (kMaxScriptSeconds) is generous but keeps
// every sum of waits far from the limit of the 64-bit time.
const std::string kSecondsLimit = std::to_string(kMaxScriptSeconds);

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// A printable character as a key: its code page 437 byte, when the code page has it.
std::optional<Key> keyFromCharacter(char32_t c) {
  if (c < 32 || c == 127) return std::nullopt;
  int b = cp437FromUnicode(c);
  if (b < 32 || b == 127) return std::nullopt;
  return Key{static_cast<std::uint8_t>(b), 0};
}

std::string quoted(std::string_view s) {
  return "\"" + visibleText(s) + "\"";
}

// Bytes no script line may hold: a NUL ends a file name where the system reads it (`shot a\0b`
// would write "a"), a CR inside a line is no line end an editor shows, and an escape character
// is the start of a terminal's control sequence. The message, or nothing.
std::optional<std::string> forbiddenByte(std::string_view line) {
  const std::size_t at = line.find_first_of(std::string_view("\0\r\x1b", 3));
  if (at == std::string_view::npos) return std::nullopt;
  const std::string column = std::to_string(at + 1);
  switch (line[at]) {
    case '\0':
      return "the line holds a NUL byte at column " + column + "; no command takes one";
    case '\r':
      return "the line holds a carriage return at column " + column +
             " that does not end it; no command takes one";
    default:
      return "the line holds an escape character (code 27) at column " + column +
             "; no command takes one";
  }
}

// Why a character cannot be typed: the code page lacks it, or it stands for a control code (the
// code page's pictures for 1 to 31 and 127, such as U+263A for 1, are shown, never typed).
std::string untypable(std::string_view utf8, char32_t c) {
  const int b = c < 32 || c == 127 ? static_cast<int>(c) : cp437FromUnicode(c);
  if (b < 0) return quoted(utf8) + " is not a code page 437 character";
  return quoted(utf8) + " is code page 437 character " + std::to_string(b) +
         ", a control code; control codes cannot be typed";
}

// "S" of `wait S`: digits with an optional decimal point, converted exactly to time units
// (rounded to the nearest unit; every 0.1 ms step is a whole number of units).
std::optional<Time> parseSeconds(std::string_view s) {
  std::int64_t whole = 0;
  std::size_t i = 0, digits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
    whole = whole * 10 + (s[i] - '0');
    if (whole > kMaxScriptSeconds) return std::nullopt;
  }
  Wide fraction = 0, scale = 1;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
      // Digits past the 18th are far below one time unit.
      if (scale < static_cast<Wide>(1'000'000'000'000'000'000)) {
        fraction = fraction * 10 + (s[i] - '0');
        scale *= 10;
      }
    }
  }
  if (i != s.size() || digits == 0) return std::nullopt;
  if (whole == kMaxScriptSeconds && fraction > 0) return std::nullopt;
  return whole * kTimePerSecond +
         static_cast<Time>((fraction * kTimePerSecond * 2 + scale) / (scale * 2));
}

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  if (std::optional<Key> named = keyNamed(name)) return named;
  char32_t c = 0;
  std::size_t n = decodeUtf8(name, c);
  if (n == 0 || n != name.size()) return std::nullopt;
  return keyFromCharacter(c);
}

std::string formatSeconds(Time t, int decimals) {
  Wide scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  bool negative = t < 0;
  Wide magnitude = negative ? -static_cast<Wide>(t) : t;
  Wide scaled = (magnitude * scale * 2 + kTimePerSecond) / (kTimePerSecond * 2);
  auto whole = static_cast<long long>(scaled / scale);
  auto part = static_cast<long long>(scaled % scale);
  char buf[64];
  if (decimals > 0)
    std::snprintf(buf, sizeof buf, "%s%lld.%0*lld", negative ? "-" : "", whole, decimals, part);
  else
    std::snprintf(buf, sizeof buf, "%s%lld", negative ? "-" : "", whole);
  return buf;
}

namespace {

// "S" of `wait S` and `hold KEY S`, or the message why it is none.
std::variant<Time, std::string> secondsOf(std::string_view command, std::string_view word) {
  if (auto seconds = parseSeconds(word)) return *seconds;
  bool plain = !word.empty();
  for (char c : word) plain = plain && ((c >= '0' && c <= '9') || c == '.');
  if (plain && word.find('.') == word.rfind('.') && word != ".")
    return std::string(command) + ": " + quoted(word) + " is more than " + kSecondsLimit +
           " seconds";
  return std::string(command) + ": " + quoted(word) +
         " is not a number of seconds (digits with an optional decimal point)";
}

}  // namespace

std::variant<Script, ScriptError> parseScript(std::string_view text) {
  Script script;
  Time at = 0;
  bool waited = false;
  int lineNumber = 0;
  // A byte-order mark, as some editors write at the start of a UTF-8 file.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    ++lineNumber;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto error = [&](std::string message) { return ScriptError{lineNumber, std::move(message)}; };
    if (auto message = forbiddenByte(line)) return error(std::move(*message));

    auto words = splitWords(line);
    if (words.empty() || words[0].front() == '#') continue;
    std::string_view command = words[0];
    std::size_t args = words.size() - 1;

    if (command == "wait") {
      if (args != 1) return error("wait needs one number of seconds");
      auto seconds = secondsOf("wait", words[1]);
      if (auto* message = std::get_if<std::string>(&seconds)) return error(*message);
      at += std::get<Time>(seconds);
      waited = true;
      if (at > kMaxScriptSeconds * kTimePerSecond)
        return error("wait: the script is too long (its waits add up to more than " +
                     kSecondsLimit + " seconds)");
    } else if (command == "key") {
      if (args == 0) return error("key needs at least one key name");
      Event e{Event::Kind::Keys, at, {}, {}, lineNumber};
      for (std::size_t i = 1; i < words.size(); ++i) {
        auto key = keyFromName(words[i]);
        if (!key) return error("key: unknown key name " + quoted(words[i]));
        e.keys.push_back(*key);
      }
      script.events.push_back(std::move(e));
    } else if (command == "hold") {
      if (args != 2) return error("hold needs one key name and a number of seconds");
      auto key = keyFromName(words[1]);
      if (!key) return error("hold: unknown key name " + quoted(words[1]));
      auto seconds = secondsOf("hold", words[2]);
      if (auto* message = std::get_if<std::string>(&seconds)) return error(*message);
      Event e{Event::Kind::Hold, at, {*key}, {}, lineNumber};
      e.holdFor = std::get<Time>(seconds);
      script.events.push_back(std::move(e));
    } else if (command == "type") {
      // The text is everything after the one blank that follows the command word, blanks and
      // all, so that a script can type leading and repeated blanks.
      std::size_t start = static_cast<std::size_t>(command.data() - line.data()) + command.size();
      if (start >= line.size()) return error("type needs a text");
      std::string_view rest = line.substr(start + 1);
      Event e{Event::Kind::Keys, at, {}, {}, lineNumber};
      while (!rest.empty()) {
        char32_t c = 0;
        std::size_t n = decodeUtf8(rest, c);
        if (n == 0) return error("type: the text is not valid UTF-8");
        auto key = keyFromCharacter(c);
        if (!key) return error("type: " + untypable(rest.substr(0, n), c));
        e.keys.push_back(*key);
        rest.remove_prefix(n);
      }
      script.events.push_back(std::move(e));
    } else if (command == "shot" || command == "audio" || command == "tones" ||
               command == "results" || command == "final") {
      if (args != 1) return error(std::string(command) + " needs one file name");
      if (command == "final") {
        script.finalShots.push_back(Script::FinalShot{std::string(words[1]), lineNumber});
      } else {
        Event::Kind kind = command == "shot"    ? Event::Kind::Shot
                           : command == "audio" ? Event::Kind::Audio
                           : command == "tones" ? Event::Kind::Tones
                                                : Event::Kind::Results;
        script.events.push_back(Event{
            kind, at, {}, std::string(words[1]), lineNumber, kind != Event::Kind::Shot && !waited});
      }
    } else {
      return error("unknown command " + quoted(command));
    }
  }
  script.events.push_back(Event{Event::Kind::End, at, {}, {}, lineNumber});
  return script;
}

namespace {

namespace fs = std::filesystem;

// Where writing to `path` would land: symbolic links followed, also a last one that leads to a
// file not there yet, and the rest made absolute.
fs::path landingPlace(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++links) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  const fs::path canonical = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : canonical;
}

// Where a path leads: its landing place, and the file's device and inode when it is there (hard
// links and bind mounts: the same file under another name). Worked out once per path, so that
// a script of thousands of outputs is checked at once.
struct Place {
  std::string landing;
  std::optional<std::pair<dev_t, ino_t>> file;
};

Place placeOf(const fs::path& path) {
  Place place{landingPlace(path).string(), std::nullopt};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) place.file = std::make_pair(st.st_dev, st.st_ino);
  return place;
}

bool samePlace(const Place& a, const Place& b) {
  return a.landing == b.landing || (a.file && a.file == b.file);
}

// The open file `fd` (standard output or error) is the file at `place`.
bool isOpenFile(const Place& place, int fd) {
  struct stat st {};
  return place.file && ::fstat(fd, &st) == 0 && *place.file == std::make_pair(st.st_dev, st.st_ino);
}

}  // namespace

std::optional<ScriptError> misplacedOutput(const Script& script, const std::string& settingsFile,
                                           const std::string& scriptFile) {
  struct Output {
    const char* command;
    const std::string* file;
    int line;
  };
  std::vector<Output> outputs;
  for (const Event& e : script.events) {
    const char* command = e.kind == Event::Kind::Shot      ? "shot"
                          : e.kind == Event::Kind::Audio   ? "audio"
                          : e.kind == Event::Kind::Tones   ? "tones"
                          : e.kind == Event::Kind::Results ? "results"
                                                           : nullptr;
    if (command != nullptr) outputs.push_back(Output{command, &e.file, e.line});
  }
  for (const Script::FinalShot& shot : script.finalShots)
    outputs.push_back(Output{"final", &shot.file, shot.line});
  // The later of two lines is the one to change: in the order of the lines.
  std::stable_sort(outputs.begin(), outputs.end(),
                   [](const Output& a, const Output& b) { return a.line < b.line; });

  const Place settings = placeOf(settingsFile);
  const Place scriptItself = placeOf(scriptFile);
  // The lines of the earlier outputs, by landing place and by file.
  std::map<std::string, int> earlierAt;
  std::map<std::pair<dev_t, ino_t>, int> earlierFile;
  for (const Output& o : outputs) {
    auto refuse = [&](const std::string& why) {
      return ScriptError{o.line,
                         std::string(o.command) + ": " + quoted(std::string_view(*o.file)) + why};
    };
    const Place place = placeOf(*o.file);
    if (samePlace(place, settings))
      return refuse(" is the settings file " + visibleText(settingsFile) +
                    "; an output must not overwrite it");
    if (samePlace(place, scriptItself))
      return refuse(" is the script itself; an output must not overwrite it");
    if (isOpenFile(place, STDOUT_FILENO))
      return refuse(
          " is the tool's standard output, where the line that ends the run goes; an output "
          "must not share it");
    if (isOpenFile(place, STDERR_FILENO))
      return refuse(
          " is the tool's standard error, where its messages go; an output must not share it");
    // Two outputs in one file: a recording or a tone log goes on writing into a picture, a
    // later picture replaces an earlier one.
    auto at = earlierAt.find(place.landing);
    auto file = place.file ? earlierFile.find(*place.file) : earlierFile.end();
    if (at != earlierAt.end() || file != earlierFile.end())
      return refuse(" is the output of line " +
                    std::to_string(at != earlierAt.end() ? at->second : file->second) +
                    " already; two outputs must not share a file");
    earlierAt.emplace(place.landing, o.line);
    if (place.file) earlierFile.emplace(*place.file, o.line);
  }
  return std::nullopt;
}

}  // namespace tonalvia::replay
