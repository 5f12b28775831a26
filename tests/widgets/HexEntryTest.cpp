/*
 * Checks the rules behind the entry fields without creating a widget. Two functions judge single
 * characters, one with a plain yes or no and one with an action that depends on the mode. Two more
 * turn text into a 32-bit value and back. Tables of cases carry most of the checks, and each
 * failure prints its input.
 */
#include "HexEntry.h"

#include <gtest/gtest.h>

#include <string_view>

namespace fq::widgets {
namespace {

TEST(HexEntryTest, HexFieldPassesDigitsBackspaceAndFormFeedOnly) {
  for (char32_t c : std::u32string_view(U"0123456789abcdefABCDEF\b\f"))
    EXPECT_TRUE(widgets::HexEntryAccepts(c)) << static_cast<unsigned>(c);
  // Backspace and form feed pass above, but other control codes, such as 3 and 22, do not.
  for (char32_t c : {U'g', U'G', U' ', U'x', U'X', U'-', U'.', char32_t{3}, char32_t{22},
                     char32_t{24}, char32_t{13}, U'中'})
    EXPECT_FALSE(widgets::HexEntryAccepts(c)) << static_cast<unsigned>(c);
}

TEST(HexEntryTest, FilteredFieldFollowsItsMode) {
  const struct {
    std::int32_t mode;
    char32_t c;
    widgets::EntryAction action;
  } cases[] = {
      {0, U'.', widgets::EntryAction::Pass},
      {0, U'z', widgets::EntryAction::Pass},
      {0, char32_t{3}, widgets::EntryAction::Pass},
      {1, U'7', widgets::EntryAction::Pass},
      {1, U'\b', widgets::EntryAction::Pass},
      {1, U'.', widgets::EntryAction::NextField},
      {1, U'a', widgets::EntryAction::Discard},
      {1, U'-', widgets::EntryAction::Discard},
      {2, U'F', widgets::EntryAction::Pass},
      {2, U'c', widgets::EntryAction::Pass},
      {2, U'\b', widgets::EntryAction::Pass},
      {2, U'.', widgets::EntryAction::Discard},
      {2, U'g', widgets::EntryAction::Discard},
      {2, char32_t{12}, widgets::EntryAction::Discard},
  };
  for (const auto& c : cases)
    EXPECT_EQ(widgets::FilteredEntryAction(c.mode, c.c), c.action)
        << c.mode << " " << static_cast<unsigned>(c.c);
}

TEST(HexEntryTest, ValuesReadLikeScanfHexAndPrintAsEightDigits) {
  const struct {
    const char* text;
    std::uint32_t value;
  } cases[] = {{"7C00", 0x7C00},
               {"00001400", 0x1400},
               {"ffffffff", 0xFFFFFFFF},
               {"  1a", 0x1A},
               {"0x1A", 0x1A},
               {"12zz", 0x12},
               {"", 0},
               {"zz", 0},
               {"0x", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(widgets::ParseHexValue(c.text), c.value) << c.text;
  EXPECT_EQ(widgets::FormatHexValue(0x1400), "00001400");
  EXPECT_EQ(widgets::FormatHexValue(0xDEADBEEF), "DEADBEEF");
}

}  // namespace
}  // namespace fq::widgets
