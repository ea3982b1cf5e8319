#pragma once
// The settings file's field reader over the bytes of a file: no side effects, so every rule can
// be tested on a string and fuzzed. The console's file channel wraps it.
#include <cstddef>
#include <string>
#include <string_view>

namespace tonalvia {

// Each read starts at `pos`, moves it past the field and its separator, and returns 0 or the
// failure code: 62 when no field is left (end of the bytes or the end-of-file mark 26), 6 when
// a number is too large for a 32-bit float. On a failure `value`/`text` are left unchanged.
// `unfinished`, when given, tells whether the field itself reached the end of `bytes` with
// nothing that ends it (no closing quote, no separator or blank after a number, or no field
// started at all): in bytes cut from a longer file such a field may go on past the cut. What
// follows a finished field, its separator and line end, may lie past the cut.
int readNumberField(std::string_view bytes, std::size_t& pos, float& value,
                    bool* unfinished = nullptr);
int readTextField(std::string_view bytes, std::size_t& pos, std::string& text,
                  bool* unfinished = nullptr);

}  // namespace tonalvia
