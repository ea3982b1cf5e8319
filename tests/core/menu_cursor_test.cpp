// Which key picks which item of a cursor screen.
#include "core/menu_cursor.h"

#include <gtest/gtest.h>

#include <string>

namespace tonalvia::test {
namespace {

struct PickCase {
  const char* name;
  std::string key;  // as inKey returns it
  Number cursorY;
  bool picks;  // the item with digit '4' and ENTER row 363
};

void PrintTo(const PickCase& c, std::ostream* os) {
  *os << c.name;
}

class PicksMenuItem : public ::testing::TestWithParam<PickCase> {};

TEST_P(PicksMenuItem, ByItsDigitAnywhereOrByEnterOnItsRow) {
  const PickCase& c = GetParam();
  EXPECT_EQ(picksMenuItem(c.key, c.cursorY, '4', 363), c.picks);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PicksMenuItem,
    ::testing::Values(
        PickCase{"DigitOnItsRow", "4", 363, true}, PickCase{"DigitElsewhere", "4", 11, true},
        PickCase{"OtherDigit", "5", 363, false}, PickCase{"EnterOnItsRow", "\r", 363, true},
        PickCase{"EnterOneStepAbove", "\r", 347, false},
        PickCase{"EnterBetweenLatticeRows", "\r", 362.5f, false},
        // An extended key whose scan code is the digit's character is no digit.
        PickCase{"ExtendedKeyWithTheDigitsCode",
                 std::string("\0"
                             "4",
                             2),
                 363, false},
        PickCase{"EscapeOnItsRow", "\x1b", 363, false}, PickCase{"NoKey", "", 363, false}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

}  // namespace
}  // namespace tonalvia::test
