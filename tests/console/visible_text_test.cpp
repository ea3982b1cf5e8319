// The one control-byte escape that every message quoting a typed or configured text goes through
// (the programs' options, the replay tool's scripts, the window's picture folder): where the
// control bytes end, and that nothing else is touched.
#include "console/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tonalvia {
namespace {

TEST(VisibleText, ControlBytesBecomeHexAndTheRestStays) {
  using namespace std::string_literals;
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"Bilder/tonalvia.png", "Bilder/tonalvia.png"},
      {"a\0b"s, "a\\x00b"},  // a NUL would end the message early
      {"\x1f \x7e", "\\x1f ~"},
      {"\x7f", "\\x7f"},
      {"\x1b]0;x\x07", "\\x1b]0;x\\x07"},                    // lower-case digits
      {"H\xC3\xB6rtest\x80\xFF", "H\xC3\xB6rtest\x80\xFF"},  // UTF-8 and any high byte stay
      {"\\x41", "\\x41"},                                    // a typed backslash is not escaped
  };
  for (const auto& c : cases) EXPECT_EQ(visibleText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tonalvia
