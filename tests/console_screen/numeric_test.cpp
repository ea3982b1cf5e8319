#include "console/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace tonalvia {
namespace {

TEST(RoundHalfEven, TiesGoToEvenAndExtremesSaturate) {
  struct Case {
    double in;
    int out;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999999, 2},
      {2.5000001, 3},
      {-7.6, -8},
      {639.5, 640},
      {12345.6, 12346},
      {1e300, std::numeric_limits<int>::max()},
      {-1e300, std::numeric_limits<int>::min()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<int>::min()},
      {std::nan(""), 0},
      {2147483646.5, 2147483646},
  };
  for (const Case& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

struct FormCase {
  float v;
  const char* screen;  // 7 digits with the sign position
  const char* file;    // 15 digits, no sign blank
};

// Reference texts from the exact decimal value of each float, rounded half up.
const FormCase kForms[] = {
    {700, " 700", "700"},
    {0.01f, " .01", "9.99999977648258E-3"},
    {1, " 1", "1"},
    {0.5f, " .5", ".5"},
    {2.5f, " 2.5", "2.5"},
    {0.1f, " .1", ".100000001490116"},
    {0.0001f, " .0001", "9.99999974737875E-5"},
    {1e20f, " 1E+20", "1.00000002004088E+20"},
    {0, " 0", "0"},
    {-2, "-2", "-2"},
    {-0.5f, "-.5", "-.5"},
    {1e-8f, " 1E-8", "9.99999993922529E-9"},
    {0.009999999f, " 9.999999E-3", "9.99999884516001E-3"},
    {1e-7f, " .0000001", "1.0000000116861E-7"},
    {12345675, " 1.234568E+7", "12345675"},
    // The eighth digit is an exact 5: half up, not half even.
    {12345665, " 1.234567E+7", "12345665"},
    {123456.7f, " 123456.7", "123456.703125"},
    {1234567, " 1234567", "1234567"},
    {9999999, " 9999999", "9999999"},
    {1e7f, " 1E+7", "10000000"},
    {16777216, " 1.677722E+7", "16777216"},
    {999999.94f, " 999999.9", "999999.9375"},
    {1.0f / 3, " .3333333", ".333333343267441"},
    {2.0f / 3, " .6666667", ".666666686534882"},
    {3.4028235e38f, " 3.402823E+38", "3.40282346638529E+38"},
    {1.17549435e-38f, " 1.175494E-38", "1.17549435082229E-38"},
    {1.4e-45f, " 1.401298E-45", "1.40129846432482E-45"},
    // Sixteen exact digits ending in 5 with an even fifteenth: rounds up.
    {1003.143798828125f, " 1003.144", "1003.14379882813"},
    {12.17413330078125f, " 12.17413", "12.1741333007813"},
};

TEST(NumericForms, ScreenAndFileFormsFromTheExactValue) {
  for (const FormCase& c : kForms) {
    EXPECT_EQ(standardNumber(c.v, 7), c.screen) << c.file;
    EXPECT_EQ(fileNumber(c.v), c.file) << c.screen;
  }
}

TEST(NumericForms, NegativeZeroHasNoSign) {
  EXPECT_EQ(standardNumber(-0.0f, 7), " 0");
  EXPECT_EQ(fileNumber(-0.0f), "0");
}

TEST(LeadingNumber, TypedLinesAndFields) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12abc", 12},
      {".5", 0.5},
      {"", 0},
      {"1 2", 12},
      {"-2", -2},
      {"+7", 7},
      {"  3.25  ", 3.25},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"2.5e-1", 0.25},
      {"1D2", 100},
      {"1d-2", 0.01},
      {"1e", 1},
      {"1e+", 1},
      {"1 e 2", 100},
      {"- 4 . 5", -4.5},
      {"12.5.3", 12.5},
      {"007", 7},
      {"0.000", 0},
      {"--5", 0},
      {"5-3", 5},
      {"1e39", 1e39},
      {"700,1", 700},
      {"\t9", 9},
      {"1.5E2x", 150},
      {"9.99999977648258E-3", 9.99999977648258e-3},
      {"0.0000000000000000000000000000000000000000001e43", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(LeadingNumber, HugeExponentsAndDigitRunsDoNotOverflow) {
  EXPECT_EQ(leadingNumber("1e99999999999999999999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(leadingNumber("-1e400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(leadingNumber("1e-99999999999999999999"), 0.0);
  EXPECT_EQ(leadingNumber("1e-400"), 0.0);
  EXPECT_EQ(leadingNumber(std::string(5000, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(leadingNumber("." + std::string(5000, '0') + "1"), 0.0);
  std::string longOne = "1." + std::string(3000, '0') + "e2";
  EXPECT_EQ(leadingNumber(longOne), 100.0);
}

TEST(RoundedResidue, IsThatOfTheWholeRoundedValue) {
  struct Case {
    double v;
    int modulus, residue;
  } cases[] = {
      {14, 16, 14},          {31, 16, 15},
      {-1, 16, 15},          {-16, 16, 0},
      {30.5, 16, 14},        {31.5, 16, 0},
      {-0.5, 16, 0},         {-1.5, 16, 14},
      {2147483647, 16, 15},  {2147483648, 16, 0},
      {4294967296, 16, 0},   {4294967311, 16, 15},
      {-2147483649, 16, 15}, {3.4028234663852886e38, 16, 0},
      {1e300, 64, 0},        {127, 64, 63},
      {64.5, 64, 0},         {-65, 64, 63},
      {std::nan(""), 16, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(roundedResidue(c.v, c.modulus), c.residue) << c.v;
}

// A number is rounded once, from its exact decimal, to 32 bits. Through a double first, a text
// just above the half-way point between two floats rounds to the double of the half-way point
// itself and then to the even neighbour: the wrong one.
TEST(LeadingFloat, RoundsOnceFromTheExactDecimal) {
  const float aboveOne = std::nextafter(1.0f, 2.0f);
  const std::string halfway = "1.000000059604644775390625";  // 1 + 2^-24, exactly
  struct Case {
    std::string text;
    std::optional<float> value;
  } cases[] = {
      {"1.0000000596046447753906250001", aboveOne},
      {halfway, 1.0f},  // a tie goes to the even neighbour
      {"1.0000000596046447753906249999", 1.0f},
      {"- 1.0000000596046447753906250001", -aboveOne},
      // Past the digits kept, a non-zero digit still counts.
      {halfway + std::string(2000, '0') + "1", aboveOne},
      {halfway + std::string(2000, '0'), 1.0f},
      {"1 2", 12.0f},
      {"0.1", 0.1f},
      {"abc", 0.0f},
      {"1e-50", 0.0f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      // From the largest float plus half its last place on, the rounding gives infinity.
      {"340282356779733661637539395458142568447", std::numeric_limits<float>::max()},
      {"340282356779733661637539395458142568448", std::nullopt},
      {"1e39", std::nullopt},
      {"-1e39", std::nullopt},
      {"1e99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(leadingFloat(c.text), c.value) << c.text.substr(0, 60);
}

TEST(ToFloat32, RoundsAndReportsOverflow) {
  EXPECT_EQ(toFloat32(0.1), 0.1f);
  EXPECT_EQ(toFloat32(3.4028235e38), 3.4028235e38f);
  EXPECT_EQ(toFloat32(-3.4028235e38), -3.4028235e38f);
  EXPECT_FALSE(toFloat32(1e39).has_value());
  EXPECT_FALSE(toFloat32(-1e39).has_value());
  EXPECT_FALSE(toFloat32(std::numeric_limits<double>::infinity()).has_value());
  // Just below the point where rounding reaches infinity still gives the largest float.
  EXPECT_EQ(toFloat32(0x1.fffffefffffffp127), std::numeric_limits<float>::max());
  EXPECT_FALSE(toFloat32(0x1.ffffffp127).has_value());
  EXPECT_EQ(toFloat32(1e-50), 0.0f);
}

TEST(NumericForms, FileFormReadsBackAsTheSameFloat) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 20000; ++i) {
    std::uint32_t bits = rng();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    std::string text = fileNumber(v);
    auto back = leadingFloat(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, v) << text;
    // The screen form never exceeds 7 digits plus sign, point and exponent.
    EXPECT_LE(standardNumber(v, 7).size(), 13u) << standardNumber(v, 7);
  }
}

}  // namespace
}  // namespace tonalvia
