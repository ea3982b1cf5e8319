#include "console/field_reader.h"

#include <optional>

#include "console/console.h"
#include "console/numeric.h"

namespace tonalvia {

namespace {

constexpr char kEndOfFileMark = 26;  // the DOS end-of-file mark: no data follows it
constexpr char kTab = 9;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;

// Blanks before a field; then whether a field is there at all.
bool startField(std::string_view bytes, std::size_t& pos) {
  while (pos < bytes.size() && bytes[pos] == ' ') ++pos;
  return pos < bytes.size() && bytes[pos] != kEndOfFileMark;
}

// After a field: blanks, tabs and line feeds, then one separator, a comma or a line end.
void endField(std::string_view bytes, std::size_t& pos) {
  while (pos < bytes.size() &&
         (bytes[pos] == ' ' || bytes[pos] == kTab || bytes[pos] == kLineFeed)) {
    ++pos;
  }
  if (pos >= bytes.size()) return;
  if (bytes[pos] == ',') {
    ++pos;
  } else if (bytes[pos] == kCarriageReturn) {
    ++pos;
    if (pos < bytes.size() && bytes[pos] == kLineFeed) ++pos;
  }
}

}  // namespace

int readNumberField(std::string_view bytes, std::size_t& pos, float& value, bool* unfinished) {
  const bool started = startField(bytes, pos);
  if (unfinished) *unfinished = pos >= bytes.size();
  if (!started) return failure::kInputPastEnd;
  std::string text;
  for (; pos < bytes.size(); ++pos) {
    const char c = bytes[pos];
    if (c == ',' || c == ' ' || c == kCarriageReturn || c == kEndOfFileMark) break;
    if (c == kLineFeed || c == kTab) continue;
    text.push_back(c);
  }
  if (unfinished) *unfinished = pos >= bytes.size();
  endField(bytes, pos);
  const std::optional<float> v = leadingFloat(text);
  // Never an infinity in memory: a number beyond the float range is an overflow.
  if (!v) return failure::kOverflow;
  value = *v;
  return 0;
}

int readTextField(std::string_view bytes, std::size_t& pos, std::string& text, bool* unfinished) {
  const bool started = startField(bytes, pos);
  if (unfinished) *unfinished = pos >= bytes.size();
  if (!started) return failure::kInputPastEnd;
  std::string t;
  if (bytes[pos] == '"') {
    // Everything up to the closing quote, commas and line ends included; no escapes.
    const std::size_t close = bytes.find('"', pos + 1);
    const std::size_t end = close == std::string_view::npos ? bytes.size() : close;
    t.assign(bytes.substr(pos + 1, end - pos - 1));
    pos = close == std::string_view::npos ? bytes.size() : close + 1;
    if (unfinished) *unfinished = close == std::string_view::npos;
  } else {
    for (; pos < bytes.size(); ++pos) {
      const char c = bytes[pos];
      if (c == ',' || c == kCarriageReturn || c == kEndOfFileMark) break;
      if (c == kLineFeed || c == kTab) continue;
      t.push_back(c);
    }
    if (unfinished) *unfinished = pos >= bytes.size();
  }
  endField(bytes, pos);
  text = std::move(t);
  return 0;
}

}  // namespace tonalvia
