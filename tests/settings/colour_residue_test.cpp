// Colour fields beyond the integer range: a colour is its rounded whole value modulo 16, however
// large that value is.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/settings_checks.h"

namespace tonalvia::test {
namespace {

struct TitleColour {
  const char* name;
  const char* field;  // the title colour as the file holds it
  int index;          // the colour index the settings menu's title takes
};

void PrintTo(const TitleColour& c, std::ostream* os) {
  *os << c.name;
}

class TitleColours : public ::testing::TestWithParam<TitleColour> {};

// The colours in the cells of "TONALVIA", row 5, columns 36 to 43.
std::set<int> titleColours(const Shot& shot) {
  std::set<int> colours;
  for (int y = 16 * 4; y < 16 * 5; ++y)
    for (int x = 8 * 35; x < 8 * 43; ++x) colours.insert(shot.at(x, y));
  return colours;
}

TEST_P(TitleColours, AreTheWholeValueModulo16) {
  const TitleColour& c = GetParam();
  const std::string file = std::string("9.99999977648258E-3,1,6,700,") + c.field +
                           ",11,12,40,\"Beispiel GmbH\",\"Abteilung Service\",\"Am Markt 3\","
                           "\"\"\r\n";
  const ReplayRun run = runReplay(std::string(kIntoSettings) + "shot menu.png\n", file);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Shot shot = readShot(run.file("menu.png"));
  // Text cells hold the foreground and colour 0 only; in colour 0 the title is not seen at all.
  const std::set<int> want = c.index == 0 ? std::set<int>{0} : std::set<int>{0, c.index};
  EXPECT_EQ(titleColours(shot), want);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, TitleColours,
    ::testing::Values(TitleColour{"Fourteen", "14", 14}, TitleColour{"ThirtyOne", "31", 15},
                      TitleColour{"MinusOne", "-1", 15}, TitleColour{"HalfToEven", "30.5", 14},
                      // 2^31 and 2^32 as 32-bit values: multiples of 16, not the int's largest.
                      TitleColour{"TwoToThe31", "2147483648", 0},
                      TitleColour{"TwoToThe32", "4294967300", 0},
                      TitleColour{"LargestFloat", "3.4028235E+38", 0}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

}  // namespace
}  // namespace tonalvia::test
