// The replay tool's script parser on arbitrary text: it either names a line of the text that it
// refuses, or gives events in time order that end with exactly one end event at the sum of the
// waits, and each file event with a file name. No message holds a control byte, no file name a
// NUL, a carriage return or an escape character.
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz_host.h"
#include "host/replay/script.h"

namespace {

using namespace tonalvia;
using namespace tonalvia::replay;

int lineCount(std::string_view text) {
  int lines = 0;
  while (!text.empty()) {
    ++lines;
    const std::size_t end = text.find('\n');
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// No control byte: a message must not act on the terminal, and a file name must not hold what
// the system would cut it at (NUL) or an editor would not show (CR, ESC).
bool visible(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

bool fileNameAsWritten(std::string_view s) {
  return !s.empty() && s.find_first_of(std::string_view("\0\r\x1b", 3)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = parseScript(text);
  if (const auto* error = std::get_if<ScriptError>(&parsed)) {
    FUZZ_CHECK(error->line >= 1 && error->line <= lineCount(text));
    FUZZ_CHECK(!error->message.empty());
    FUZZ_CHECK(visible(error->message));
    return 0;
  }
  const Script& script = std::get<Script>(parsed);
  FUZZ_CHECK(!script.events.empty());
  FUZZ_CHECK(script.events.back().kind == Event::Kind::End);
  Time at = 0;
  for (std::size_t i = 0; i < script.events.size(); ++i) {
    const Event& e = script.events[i];
    FUZZ_CHECK(e.at >= at);
    at = e.at;
    FUZZ_CHECK((e.kind == Event::Kind::End) == (i + 1 == script.events.size()));
    if (e.kind == Event::Kind::Shot || e.kind == Event::Kind::Audio ||
        e.kind == Event::Kind::Tones || e.kind == Event::Kind::Results)
      FUZZ_CHECK(fileNameAsWritten(e.file));
    if (e.atProgramStart) FUZZ_CHECK(e.at == 0);
  }
  for (const Script::FinalShot& f : script.finalShots)
    FUZZ_CHECK(fileNameAsWritten(f.file) && f.line > 0);
  // The end line's time form: three decimals of the exact time.
  const std::string end = formatSeconds(script.events.back().at, 3);
  FUZZ_CHECK(end.size() >= 5 && end[end.size() - 4] == '.');
  return 0;
}
