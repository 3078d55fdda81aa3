// Whole-text decimals: the texts both standard-library paths must take and refuse alike.
#include "platform/core/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace platform;

namespace {

// The name becomes the suffix of the generated test, so it has to be unique and made of letters,
// digits or underscores. Refused rows carry 0 as a filler that is not compared.
struct DecimalCase {
  const char* name;
  const char* text;
  bool accepted;
  double value;  // when accepted
};

class DecimalText : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalText, WholeTextOrNothing) {
  const DecimalCase& c = GetParam();
  // No row expects -7, so a parser that wrote zero or a partial result before refusing, such as 5
  // for "5abc", would be caught below.
  double d = -7;
  float f = -7;
  ASSERT_EQ(parse_decimal(c.text, d), c.accepted) << c.text;
  ASSERT_EQ(parse_decimal(c.text, f), c.accepted) << c.text;
  if (c.accepted) {
    EXPECT_DOUBLE_EQ(d, c.value);
    EXPECT_FLOAT_EQ(f, static_cast<float>(c.value));
  } else {
    EXPECT_EQ(d, -7) << "a refused text leaves the value alone";
    EXPECT_EQ(f, -7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Decimals, DecimalText,
    ::testing::Values(DecimalCase{"Integer", "42", true, 42}, DecimalCase{"Negative", "-0.25", true, -0.25},
                      DecimalCase{"Exponent", "1.5e3", true, 1500}, DecimalCase{"LeadingDot", ".5", true, 0.5},
                      DecimalCase{"Empty", "", false, 0}, DecimalCase{"Plus", "+1", false, 0},
                      DecimalCase{"LeadingSpace", " 1", false, 0}, DecimalCase{"TrailingText", "5abc", false, 0},
                      DecimalCase{"Hexadecimal", "0x10", false, 0}, DecimalCase{"LoneMinus", "-", false, 0},
                      DecimalCase{"Comma", "1,5", false, 0}, DecimalCase{"TooBig", "1e999", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A number too large to represent, like 1e999 in the table, is refused, yet the spelled-out words
// are accepted. A caller that needs a finite value has to test for it after a successful parse.
TEST(DecimalText, InfinityAndNanAreNumbersForTheCallerToRefuse) {
  double d = 0;
  ASSERT_TRUE(parse_decimal("inf", d));
  EXPECT_TRUE(std::isinf(d));
  ASSERT_TRUE(parse_decimal("nan", d));
  EXPECT_TRUE(std::isnan(d));
}

}  // namespace
