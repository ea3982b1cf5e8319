// Settings files with values far outside what the dialogs ever store, taken through every section
// by the replay tool: colours of 1e30 and below -3e38, a sweep step so large that the first step
// falls below the floor, a negative one that climbs to infinity (every tone then fails, and the
// recorded frequencies make the evaluation's mean infinite and its deviation NaN), tone lengths
// too long for the tone operation, zero and negative. Converting such a float to an integer is
// undefined behaviour unless every conversion saturates, so the sanitizer build of this test is
// the check that matters; every build checks that the program neither crashes nor stops with a
// failure report, and that the save afterwards writes values that load again.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

struct Extreme {
  const char* name;
  // The eight numbers of the file; the donor lines are "a", "b", "c", "d".
  const char* numbers;
};
void PrintTo(const Extreme& e, std::ostream* os) {
  *os << e.name;
}

const Extreme kExtremes[] = {
    {"HugeColours", "9.99999977648258E-3,1,1E30,700,-3.4E38,3.4028234E38,1E30"},
    {"TinyColours", "9.99999977648258E-3,1,1.4E-45,700,-1.4E-45,.5,-.5"},
    {"HugeStepFallsBelowTheFloorAtOnce", "9.99999977648258E-3,3E38,6,700,14,11,12"},
    {"NegativeStepClimbsToInfinity", "9.99999977648258E-3,-3E38,6,700,14,11,12"},
    {"HugeToneLength", "3E38,1,6,700,14,11,12"},
    {"ZeroToneLength", "0,20,6,700,14,11,12"},
    {"NegativeToneLength", "-1,20,6,700,14,11,12"},
    {"NoSensitivity", "9.99999977648258E-3,20,6,-3E38,14,11,12"},
    {"HugeSensitivity", "9.99999977648258E-3,20,6,3.4028234E38,14,11,12"},
};

// Every section once: a hearing test answered in each pass (with the generous waits a sweep of
// any speed needs, and a missed tone counting as well), the result menu's 9, both notice pages,
// the generator with each arrow, every item of the settings menu with the recommended values
// (ENTER) and the scheme "Farbe", then the save and item 9.
constexpr const char* kTour =
    "wait 4.5\nkey 1\nwait 0.5\nkey ENTER\n"
    "wait 2.2\nkey ENTER\nwait 2.2\nkey ENTER\nwait 2.2\nkey ENTER\nwait 3.2\nkey ENTER\n"
    "wait 2.2\nkey ENTER\nwait 2\nshot result.png\nkey 9\nwait 0.5\n"
    "key 2\nwait 0.5\nkey x\nwait 0.5\nkey x\nwait 0.5\n"
    "key 3\nwait 0.5\nkey UP\nwait 0.2\nkey RIGHT\nwait 0.2\nkey DOWN\nwait 0.2\nkey LEFT\n"
    "wait 0.2\nkey ESC\nwait 0.5\n"
    "key 4\nwait 0.5\nkey 1\nwait 0.5\nkey 2\nwait 0.5\nkey 2\nwait 0.5\nkey ENTER\nwait 0.5\n"
    "key 3\nwait 0.5\nkey ENTER\nwait 0.5\nkey 4\nwait 0.5\nkey ENTER\nwait 0.5\n"
    "key 5\nwait 0.5\nkey ENTER\nwait 0.5\nkey 9\nwait 0.5\nshot menu.png\nkey 9\nwait 1\n";

class ExtremeValues : public ::testing::TestWithParam<Extreme> {};

TEST_P(ExtremeValues, EverySectionRunsAndTheSaveLoadsAgain) {
  const std::string settings = std::string(GetParam().numbers) + ",4,\"a\",\"b\",\"c\",\"d\"\r\n";
  const fs::path dir = makeTempDir("extreme");
  writeFile(dir / "Tonalvia.dat", settings);
  const ProcessResult run = runReplayIn(dir, kTour);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "") << "a failure report";
  EXPECT_EQ(run.out.rfind("program ended at ", 0), 0u) << "item 9 was not reached: " << run.out;
  EXPECT_EQ(readShot(dir / "menu.png").at(55, 50), 14) << "not back in the main menu";

  // The recommended values and the scheme were saved; the file starts again.
  const std::string saved = readFile(dir / "Tonalvia.dat");
  EXPECT_EQ(saved, "9.99999977648258E-3,1,6,700,14,11,12,4,\"a\",\"b\",\"c\",\"d\"\r\n");
  const ProcessResult again = runReplayIn(dir, "wait 4.5\nshot again.png\n");
  EXPECT_EQ(again.exitStatus, 0) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Settings, ExtremeValues, ::testing::ValuesIn(kExtremes),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace tonalvia::test
