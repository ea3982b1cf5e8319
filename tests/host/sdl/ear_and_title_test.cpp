// The window's own parts that need no display: which ear hears the sound and how exactly, and
// what the title says.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "host/sdl/ear.h"
#include "host/sdl/title.h"

namespace tonalvia::sdl {
namespace {

TEST(Ear, NamedAsTheCommandLineGivesIt) {
  EXPECT_EQ(earNamed("left"), Ear::Left);
  EXPECT_EQ(earNamed("right"), Ear::Right);
  EXPECT_EQ(earNamed("both"), Ear::Both);
  for (const char* name : {"", "Left", "links", "l", "both ", "middle"})
    EXPECT_EQ(earNamed(name), std::nullopt) << name;
}

// The bits of a float, so that -0.0 and +0.0 and every NaN are told apart.
std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(Ear, TheSilentSideIsZeroAndTheOtherTheMonoSampleUnchanged) {
  const std::vector<float> mono = {0.0f,
                                   -0.0f,
                                   0.35f,
                                   -0.445633f,
                                   std::numeric_limits<float>::denorm_min(),
                                   -std::numeric_limits<float>::min(),
                                   1e-30f};
  struct Case {
    Ear ear;
    bool left, right;
  };
  for (const Case& c :
       {Case{Ear::Both, true, true}, Case{Ear::Left, true, false}, Case{Ear::Right, false, true}}) {
    std::vector<float> stereo(mono.size() * 2, 99.0f);
    routeToEar(mono.data(), stereo.data(), mono.size(), c.ear);
    for (std::size_t i = 0; i < mono.size(); ++i) {
      EXPECT_EQ(bits(stereo[2 * i]), c.left ? bits(mono[i]) : bits(0.0f)) << i;
      EXPECT_EQ(bits(stereo[2 * i + 1]), c.right ? bits(mono[i]) : bits(0.0f)) << i;
    }
  }
}

TEST(Title, NamesTheEarAndTheMissingSoundInThisOrder) {
  struct Case {
    TitleState state;
    const char* title;
  };
  const Case cases[] = {
      {{Ear::Both, true, {}}, "Tonalvia"},
      {{Ear::Left, true, {}}, "Tonalvia — linkes Ohr"},
      {{Ear::Right, true, {}}, "Tonalvia — rechtes Ohr"},
      {{Ear::Both, false, {}}, "Tonalvia — Ton aus"},
      {{Ear::Left, false, {}}, "Tonalvia — linkes Ohr — Ton aus"},
      {{Ear::Right, false, {}}, "Tonalvia — rechtes Ohr — Ton aus"},
      // After F12 the picture takes the place of the rest.
      {{Ear::Right, false, "tonalvia-2026-12-22-143005.png"},
       "Tonalvia — tonalvia-2026-12-22-143005.png"},
      {{Ear::Both, true, "Bild nicht gespeichert"}, "Tonalvia — Bild nicht gespeichert"},
  };
  for (const Case& c : cases) EXPECT_EQ(windowTitle(c.state), c.title);
}

}  // namespace
}  // namespace tonalvia::sdl
