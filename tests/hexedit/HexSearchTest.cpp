/*
 * Checks the two text parsers behind a hex search and the pattern search itself. The parsers
 * return whether the text was valid and write their result only if it was. The search tests share
 * a fixture whose buffer and pattern each test may replace before calling Find. A hit reports its
 * offset and whether the search had to pass an end of the buffer to reach it.
 */
#include "HexSearch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fq::hexedit {
namespace {

TEST(HexOffsetText, AcceptsHexWithOrWithoutPrefix) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},          {"1f", true, 0x1F},      {"0x1F", true, 0x1F},
      {"0X00ab", true, 0xAB},  {"  100 ", true, 0x100}, {"FFFFFFFF", true, 0xFFFFFFFFu},
      {"0x", false, 0},        {"", false, 0},          {"   ", false, 0},
      {"100000000", false, 0},  // nine digits do not fit an offset
      {"12 34", false, 0},     {"-1", false, 0},        {"g", false, 0},
      {"0x0x1", false, 0},
  };
  for (const Case& c : cases) {
    // A marker value no valid case yields, so the check below shows that refused text leaves the
    // output untouched.
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(ParseHexOffset(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 0xDEADBEEF) << c.text;
  }
}

TEST(HexBytesText, ReadsPairsWithOrWithoutBlanks) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<uint8_t> bytes;
  };
  // Digits pair up within each blank-separated group, so an odd group fails even when the total is
  // even. Unlike an offset, a byte list takes no 0x prefix, and text without any digits is
  // refused.
  const Case cases[] = {
      {"12 34 ab", true, {0x12, 0x34, 0xAB}},
      {"1234AB", true, {0x12, 0x34, 0xAB}},
      {" 00\tFF\n7e ", true, {0x00, 0xFF, 0x7E}},
      {"123", false, {}},
      {"1 23", false, {}},  // a pair never straddles a blank
      {"zz", false, {}},
      {"0x12", false, {}},
      {"", false, {}},
      {"  ", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes{0x99};
    EXPECT_EQ(ParseHexBytes(c.text, &bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.ok ? c.bytes : std::vector<uint8_t>{0x99}) << c.text;
  }
}

// "AB" at 2, 10 and 14 in 16 bytes; everything else zero.
class FindPatternTest : public testing::Test {
 protected:
  FindPatternTest() : data_(16, 0) {
    for (uint32_t at : {2u, 10u, 14u}) {
      data_[at] = 0xA;
      data_[at + 1] = 0xB;
    }
  }
  // Uses data_ and pattern_ as they are at the call, so tests can change them first.
  FindHit Find(int64_t from, bool forward) const {
    return FindPattern(data_.data(), static_cast<uint32_t>(data_.size()), pattern_, from, forward);
  }

  std::vector<uint8_t> data_;
  std::vector<uint8_t> pattern_{0xA, 0xB};
};

TEST_F(FindPatternTest, ForwardAndBackwardWrapAroundTheEnds) {
  struct Case {
    int64_t from;
    bool forward;
    bool wrapped;
    uint32_t offset;
  };
  // The start itself counts in both directions: 2 finds 2 either way. Forward from 15 meets no
  // later match and wraps to 2; backward from 1 wraps to 14. Starts just outside the buffer, 16
  // and -1, are allowed and wrap at once.
  const Case cases[] = {
      {0, true, false, 2},    {2, true, false, 2},  {3, true, false, 10},  {11, true, false, 14},
      {15, true, true, 2},    {16, true, true, 2},  {14, true, false, 14}, {15, false, false, 14},
      {13, false, false, 10}, {9, false, false, 2}, {1, false, true, 14},  {-1, false, true, 14},
      {2, false, false, 2},
  };
  for (const Case& c : cases) {
    const FindHit hit = Find(c.from, c.forward);
    EXPECT_TRUE(hit.found) << c.from << (c.forward ? " forward" : " backward");
    EXPECT_EQ(hit.offset, c.offset) << c.from << (c.forward ? " forward" : " backward");
    EXPECT_EQ(hit.wrapped, c.wrapped) << c.from << (c.forward ? " forward" : " backward");
  }
}

TEST_F(FindPatternTest, MatchesTouchingTheLastByte) {
  pattern_ = {0xA, 0xB};
  data_.assign({0, 0, 0xA, 0xB});
  EXPECT_EQ(Find(0, true).offset, 2u);
  EXPECT_EQ(Find(3, false).offset, 2u);
  EXPECT_FALSE(Find(3, false).wrapped);
  // A pattern as long as the buffer has only offset 0 to match, including from a start of -1.
  pattern_ = {0, 0, 0xA, 0xB};
  EXPECT_TRUE(Find(0, true).found);
  EXPECT_TRUE(Find(-1, false).found);
}

TEST_F(FindPatternTest, NotFound) {
  // The reversed pair, an empty pattern, one byte more than the buffer holds, and a pattern whose
  // first two bytes match at 14 but whose third would lie past the end.
  const std::vector<std::vector<uint8_t>> patterns = {
      {0xB, 0xA}, {}, std::vector<uint8_t>(17, 0), {0xA, 0xB, 0xC}};
  for (const std::vector<uint8_t>& pattern : patterns) {
    pattern_ = pattern;
    for (int64_t from : {int64_t{-1}, int64_t{0}, int64_t{7}, int64_t{16}}) {
      for (bool forward : {true, false}) {
        const FindHit hit = Find(from, forward);
        EXPECT_FALSE(hit.found) << pattern.size() << " from " << from;
        // A failed search has gone all the way round, yet must not report a wrap.
        EXPECT_FALSE(hit.wrapped) << pattern.size() << " from " << from;
      }
    }
  }
  // An empty buffer with no storage is valid input and holds no match.
  EXPECT_FALSE(FindPattern(nullptr, 0, {0}, 0, true).found);
}

}  // namespace
}  // namespace fq::hexedit
