// Each settings screen against its reviewed reference picture, pixel for pixel (colour indices
// and palette). The references were looked at beside the screens' texts and layout before they
// were committed; a failure keeps the run's folder, whose shot.png shows what changed.
#include <gtest/gtest.h>

#include <string>

#include "settings/settings_checks.h"

namespace tonalvia::test {
namespace {

struct Screenshot {
  const char* name;      // reference: tests/fixtures/settings/<name>.png
  const char* settings;  // fixture the run starts with
  const char* keys;      // script lines from the settings menu on
};

void PrintTo(const Screenshot& c, std::ostream* os) {
  *os << c.name;
}

class Screens : public ::testing::TestWithParam<Screenshot> {};

TEST_P(Screens, MatchTheReviewedPicture) {
  const Screenshot& c = GetParam();
  const ReplayRun run = runReplay(std::string(kIntoSettings) + c.keys + "shot shot.png\n",
                                  readFile(fixture("settings", c.settings)));
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_TRUE(
      matchesPicture(run.file("shot.png"), fixture("settings", std::string(c.name) + ".png")));
}

// Farbe shows the menu and the dialogs in black, yellow and light red; custom.dat is Monochrom.
// The cursor stands where the main menu left it (311, 235); the number dialogs and the info
// screen show none.
INSTANTIATE_TEST_SUITE_P(
    Settings, Screens,
    ::testing::Values(Screenshot{"menu-farbe", "farbe.dat", ""},
                      Screenshot{"menu-monochrom", "custom.dat", ""},
                      Screenshot{"colour-farbe", "farbe.dat", "key 1\nwait 0.3\n"},
                      Screenshot{"colour-monochrom", "custom.dat", "key 1\nwait 0.3\n"},
                      Screenshot{"sensitivity", "farbe.dat", "key 2\nwait 0.3\n"},
                      // Typed text is echoed inside the key bar from column 51.
                      Screenshot{"parameter-one", "farbe.dat",
                                 "key 3\nwait 0.3\ntype 12.5\nwait 0.1\n"},
                      Screenshot{"parameter-two", "custom.dat", "key 4\nwait 0.3\n"},
                      Screenshot{"info", "farbe.dat", "key 5\nwait 0.3\n"}),
    [](const auto& tpi) {
      std::string n = tpi.param.name;
      std::erase(n, '-');
      return n;
    });

}  // namespace
}  // namespace tonalvia::test
