#include "host/replay/script.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "console/cp437.h"
#include "console/key_names.h"

namespace tonalvia::replay {
namespace {

// Scripts are written by hand, so the longest wait is generous but keeps every sum of waits far
// from the limit of the 64-bit time.
constexpr std::int64_t kMaxScriptSeconds = 100'000'000;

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

std::string quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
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

std::variant<Script, ScriptError> parseScript(std::string_view text) {
  Script script;
  Time at = 0;
  bool waited = false;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    auto words = splitWords(line);
    if (words.empty() || words[0].front() == '#') continue;
    auto error = [&](std::string message) { return ScriptError{lineNumber, std::move(message)}; };
    std::string_view command = words[0];
    std::size_t args = words.size() - 1;

    if (command == "wait") {
      if (args != 1) return error("wait needs one number of seconds");
      auto seconds = parseSeconds(words[1]);
      if (!seconds) return error("wait: " + quoted(words[1]) + " is not a number of seconds");
      at += *seconds;
      waited = true;
      if (at > kMaxScriptSeconds * kTimePerSecond) return error("wait: the script is too long");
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
      auto seconds = parseSeconds(words[2]);
      if (!seconds) return error("hold: " + quoted(words[2]) + " is not a number of seconds");
      Event e{Event::Kind::Hold, at, {*key}, {}, lineNumber};
      e.holdFor = *seconds;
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
        if (!key)
          return error("type: " + quoted(rest.substr(0, n)) + " is not a code page 437 character");
        e.keys.push_back(*key);
        rest.remove_prefix(n);
      }
      script.events.push_back(std::move(e));
    } else if (command == "shot" || command == "audio" || command == "tones" ||
               command == "final") {
      if (args != 1) return error(std::string(command) + " needs one file name");
      if (command == "final") {
        script.finalShots.emplace_back(words[1]);
      } else {
        Event::Kind kind = command == "shot"    ? Event::Kind::Shot
                           : command == "audio" ? Event::Kind::Audio
                                                : Event::Kind::Tones;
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

}  // namespace tonalvia::replay
