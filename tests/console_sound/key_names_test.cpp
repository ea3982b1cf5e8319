// What inKey returns, read back as a named key: an extended key's scan code is also a letter
// ("\0H" is the up arrow, "H" the letter), and ENTER is the one character 13.
#include "console/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tonalvia {
namespace {

struct Case {
  std::string inKey;
  Key key;
  bool is;
};

TEST(KeyNames, InKeyResultsAreTheirKeysOnly) {
  const Case cases[] = {
      {"\r", keys::kEnter, true},
      {std::string("\0H", 2), keys::kUp, true},
      {"H", keys::kUp, false},
      {std::string("\0\r", 2), keys::kEnter, false},
      {std::string("\0P", 2), keys::kUp, false},
      {std::string("\0M", 2), keys::kRight, true},
      {"\x1b", keys::kEscape, true},
      {" ", keys::kSpace, true},
      {"", keys::kEnter, false},
      {std::string("\0", 1), keys::kUp, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isKey(c.inKey, c.key), c.is) << "case " << &c - cases;
}

}  // namespace
}  // namespace tonalvia
