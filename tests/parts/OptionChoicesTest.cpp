/*
 * Checks how option texts become numbers and how a choice string, made of "text,number" fields
 * between bars, becomes a list of choices using those numbers.
 */
#include "OptionChoices.h"

#include <gtest/gtest.h>

namespace fq::parts {
namespace {

// There is no error result: text without a number gives 0, a value beyond 32 bits gives the
// largest one, and "-1" wraps round to that same value. Reading stops at the first character that
// does not fit the base.
TEST(OptionChoices, NumbersFollowTheUnsignedConversion) {
  struct Case {
    const char* text;
    int base;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"0x10", kAutomaticBase, 16},
      {"010", kAutomaticBase, 8},
      {"10", kAutomaticBase, 10},
      {"0", kAutomaticBase, 0},
      {"08", kAutomaticBase, 0},  // octal stops at the 8
      {"0x", kAutomaticBase, 0},  // a prefix without digits is the 0 alone
      {" \t12z", kAutomaticBase, 12},
      {"400", kHexBase, 0x400},
      {"0X400", kHexBase, 0x400},
      {"010", kHexBase, 0x10},
      {"ffffFFFF", kHexBase, 0xFFFFFFFFu},
      {"123456789", kHexBase, 0xFFFFFFFFu},  // beyond 32 bits
      {"-1", kHexBase, 0xFFFFFFFFu},
      {"+20", kHexBase, 0x20},
      {"", kHexBase, 0},
      {"K", kHexBase, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseUnsigned(c.text, c.base), c.expected) << '"' << c.text << "\" base " << c.base;
  }
}

TEST(OptionChoices, EmptyFieldsAreSkippedAndEachFieldSplitsAtItsLastComma) {
  EXPECT_EQ(ParseChoices("|0K,0||1K,400|2K,800|", kHexBase),
            (std::vector<OptionChoice>{{"0K", 0}, {"1K", 0x400}, {"2K", 0x800}}));
  // Splitting at the last comma keeps the comma inside "Fast, low power". With the automatic base,
  // 0x10 is 16, 010 is 8 and 10 is 10.
  EXPECT_EQ(ParseChoices("Fast, low power,0x10|Slow,010|Off,10", kAutomaticBase),
            (std::vector<OptionChoice>{{"Fast, low power", 16}, {"Slow", 8}, {"Off", 10}}));
  // A field with no number is not offered with an invented value.
  EXPECT_EQ(ParseChoices("broken|On,1", kAutomaticBase), (std::vector<OptionChoice>{{"On", 1}}));
  EXPECT_TRUE(ParseChoices("", kHexBase).empty());
  EXPECT_TRUE(ParseChoices("|||", kHexBase).empty());
}

}  // namespace
}  // namespace fq::parts
