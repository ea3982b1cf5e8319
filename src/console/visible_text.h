#pragma once
#include <string>
#include <string_view>

namespace tonalvia {

// `s` with each control byte (0 to 31, 127) as \xNN, for a message that quotes what someone
// typed or set (an option, a script's word, a path from the environment): a raw one would act on
// the terminal that shows it, and a NUL would cut the message short. Other bytes stay as they
// are, so UTF-8 names read as themselves.
std::string visibleText(std::string_view s);

}  // namespace tonalvia
