// The settings file's field reader on arbitrary bytes: every read either fails with one of its two
// codes and changes nothing, or moves on past at least one byte and returns a field that obeys
// its form. The first byte chooses the order of number and text reads after the loader's own
// twelve, so both kinds meet every kind of byte.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/console.h"
#include "console/field_reader.h"
#include "fuzz_host.h"

namespace {

using tonalvia::readNumberField;
using tonalvia::readTextField;
namespace failure = tonalvia::failure;

constexpr char kEndOfFileMark = 26;

// The bytes a field may hold: a quoted text ends at its closing quote, an unquoted one at a comma,
// carriage return or end-of-file mark, and drops line feeds and tabs.
bool textHasItsForm(std::string_view bytes, std::size_t start, const std::string& text) {
  std::size_t at = start;
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  if (bytes[at] == '"') return text.find('"') == std::string::npos;
  for (char c : text)
    if (c == ',' || c == '\r' || c == kEndOfFileMark || c == '\n' || c == '\t') return false;
  return true;
}

// A field read from bytes cut short (the first mebibyte of a longer file) that says it is
// finished is the field read from the whole: only a field that runs on to the cut may differ.
template <typename Field>
void checkCutReads(std::string_view bytes, std::size_t start, std::size_t end, int code,
                   const Field& field) {
  for (const std::size_t cut : {end - 1, start + (end - start) / 2, end}) {
    if (cut < start || cut > bytes.size()) continue;
    std::size_t pos = start;
    bool unfinished = false;
    Field got = field;
    int gotCode;
    if constexpr (std::is_same_v<Field, float>) {
      gotCode = readNumberField(bytes.substr(0, cut), pos, got, &unfinished);
    } else {
      gotCode = readTextField(bytes.substr(0, cut), pos, got, &unfinished);
    }
    if (unfinished) continue;
    FUZZ_CHECK(gotCode == code);
    if (code == 0) FUZZ_CHECK(got == field);
  }
}

// Reads one field; returns false when the bytes are used up.
bool readOne(std::string_view bytes, std::size_t& pos, bool number) {
  const std::size_t before = pos;
  int code;
  if (number) {
    float value = 1234.5f;
    code = readNumberField(bytes, pos, value);
    FUZZ_CHECK(code == 0 || code == failure::kInputPastEnd || code == failure::kOverflow);
    // Never an infinity or NaN in the record: too large is an overflow, and no text reads NaN.
    if (code == 0) FUZZ_CHECK(std::isfinite(value));
    if (code != 0) FUZZ_CHECK(value == 1234.5f);
    checkCutReads(bytes, before, pos, code, value);
  } else {
    std::string text = "unchanged";
    code = readTextField(bytes, pos, text);
    FUZZ_CHECK(code == 0 || code == failure::kInputPastEnd);
    if (code == 0) FUZZ_CHECK(textHasItsForm(bytes, before, text));
    if (code != 0) FUZZ_CHECK(text == "unchanged");
    // Every byte of the text came from the file, between where the read started and ended.
    if (code == 0) FUZZ_CHECK(text.size() <= pos - before);
    checkCutReads(bytes, before, pos, code, text);
  }
  FUZZ_CHECK(pos <= bytes.size());
  FUZZ_CHECK(pos >= before);
  if (code == 0) {
    FUZZ_CHECK(pos > before);  // a field that consumes nothing would read for ever
    return true;
  }
  // Past the end or at the end-of-file mark nothing further can be read, so a caller that goes on
  // fails again at once.
  if (code == failure::kInputPastEnd) {
    std::size_t again = pos;
    float v = 0;
    FUZZ_CHECK(readNumberField(bytes, again, v) == failure::kInputPastEnd);
  }
  return code != failure::kInputPastEnd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto order = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t pos = 0;
  // The loader's order first: eight numbers, four texts.
  for (int field = 0; field < 12; ++field)
    if (!readOne(bytes, pos, field < 8)) return 0;
  // Then as the order byte says, bit by bit, until nothing is left.
  for (int read = 0; pos < bytes.size(); ++read)
    if (!readOne(bytes, pos, (order >> (read % 8)) & 1)) break;
  return 0;
}
