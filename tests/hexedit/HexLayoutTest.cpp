/*
 * Pins down the geometry of the hex view and the text drawn into it. A table of cases feeds
 * settings, window metrics and a buffer length to ComputeLayout and compares the columns, row
 * counts and scroll limits that come back. The row tests format addresses, hex digits and
 * characters into fixed buffers, then check the returned length and the terminated text. Column
 * widths in the table follow from those same text lengths, so a change to the row format touches
 * both halves.
 */
#include "HexLayout.h"
#include "HexRowText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fq::hexedit {
namespace {

struct LayoutCase {
  const char* name;
  // In order: row length, address digits, address column shown, character column shown.
  LayoutSettings settings;
  // Cell width and height, then client width and height. The text rectangle is 10 pixels smaller
  // each way, but not below zero, as the 6 x 4 client shows.
  ViewMetrics metrics;
  uint32_t length;
  uint32_t fullRows;
  uint32_t visibleRows;
  // The height left for a partial row, or the whole cell height where there is none, even if no
  // row fits.
  int32_t lastRowHeight;
  // Digits times cell width plus a gap of 5 pixels: 6 * 8 + 5 = 53. Zero when the column is
  // hidden.
  int32_t addressWidth;
  // A row of n bytes takes 3n - 1 cells plus the gap, so 16 bytes give 47 * 8 + 5 = 381.
  int32_t hexWidth;
  int32_t charX;
  // The gap after the last column is not counted: hex alone gives 376, not 381.
  int32_t contentWidth;
  // Data rows, rounded up, less the full rows, and not below zero: 1601 bytes make 101 rows, and
  // 101 - 11 = 90.
  uint32_t maxTopRow;
  // Content width less text width, not below zero: 562 - 290 = 272 in the 300 pixel window.
  uint32_t maxHorizontalOffset;
};

// Cell 8 x 16. A client 600 x 200 leaves a 590 x 190 text rectangle: 11 full
// rows and a partial one 14 pixels high.
const LayoutCase kLayoutCases[] = {
    {"TwentyBytesAllColumns",
     {16, 6, true, true},
     {8, 16, 600, 200},
     20,
     11,
     12,
     14,
     53,
     381,
     434,
     562,
     0,
     0},
    {"HexOnly", {16, 6, false, false}, {8, 16, 600, 200}, 20, 11, 12, 14, 0, 381, 0, 376, 0, 0},
    {"ExactRowsNoPartial",
     {16, 8, true, false},
     {8, 16, 600, 170},
     20,
     10,
     10,
     16,
     69,
     381,
     0,
     445,
     0,
     0},
    {"TallBufferScrolls",
     {16, 6, true, true},
     {8, 16, 600, 200},
     1600,
     11,
     12,
     14,
     53,
     381,
     434,
     562,
     89,
     0},
    {"PartialLastDataRowCounts",
     {16, 6, true, true},
     {8, 16, 600, 200},
     1601,
     11,
     12,
     14,
     53,
     381,
     434,
     562,
     90,
     0},
    {"NarrowWindowScrollsSideways",
     {16, 6, true, true},
     {8, 16, 300, 200},
     20,
     11,
     12,
     14,
     53,
     381,
     434,
     562,
     0,
     272},
    {"RowLengthZeroIsOne",
     {0, 4, false, true},
     {8, 16, 600, 200},
     3,
     11,
     12,
     14,
     0,
     21,
     21,
     29,
     0,
     0},
    {"RowLengthAboveLimitClamped",
     {1000, 4, false, false},
     {1, 1, 600, 200},
     1000,
     190,
     190,
     1,
     0,
     1027,
     0,
     1022,
     0,
     432},
    {"AddressDigitsAboveLimitClamped",
     {16, 99, true, false},
     {1, 1, 600, 200},
     16,
     190,
     190,
     1,
     36,
     52,
     0,
     83,
     0,
     0},
    {"WindowSmallerThanInset",
     {16, 6, false, false},
     {8, 16, 6, 4},
     20,
     0,
     0,
     16,
     0,
     381,
     0,
     376,
     2,
     376},
};

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, ComputesColumnsAndScrollLimits) {
  const LayoutCase& c = GetParam();
  const Layout l = ComputeLayout(c.settings, c.metrics, c.length);
  EXPECT_EQ(l.fullRows, c.fullRows);
  EXPECT_EQ(l.visibleRows, c.visibleRows);
  EXPECT_EQ(l.lastRowHeight, c.lastRowHeight);
  EXPECT_EQ(l.addressX, 0);
  EXPECT_EQ(l.addressWidth, c.addressWidth);
  EXPECT_EQ(l.hexX, c.addressWidth);
  EXPECT_EQ(l.hexWidth, c.hexWidth);
  EXPECT_EQ(l.charX, c.charX);
  EXPECT_EQ(l.contentWidth, c.contentWidth);
  EXPECT_EQ(l.maxTopRow, c.maxTopRow);
  EXPECT_EQ(l.maxHorizontalOffset, c.maxHorizontalOffset);
  // A client smaller than the inset must not turn the rectangle inside out.
  EXPECT_LE(l.text.left, l.text.right);
  EXPECT_LE(l.text.top, l.text.bottom);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutTable, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                           // gtest needs these names to be unique and made of letters and digits,
                           // which binds the name field of each case.
                           return std::string(info.param.name);
                         });

std::vector<uint8_t> Sequence(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<uint8_t>(i);
  }
  return bytes;
}

TEST(RowText, TwentyBytesMakeTwoRowsWithAddresses) {
  const std::vector<uint8_t> data = Sequence(20);
  const Layout l = ComputeLayout({16, 6, true, true}, {8, 16, 600, 200}, 20);
  EXPECT_EQ(DataRows(20, l.bytesPerRow), 2u);

  AddressText address;
  ASSERT_EQ(FormatAddress(0, 6, address), 6u);
  EXPECT_STREQ(address.data(), "000000");
  ASSERT_EQ(FormatAddress(16, 6, address), 6u);
  EXPECT_STREQ(address.data(), "000010");

  HexRowText hex;
  EXPECT_EQ(FormatHexRow(data.data(), 16, hex), 47u);
  EXPECT_STREQ(hex.data(), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
  // The same buffer is reused, so the shorter row must end its own text or the old digits would
  // show.
  EXPECT_EQ(FormatHexRow(data.data() + 16, 4, hex), 11u);
  EXPECT_STREQ(hex.data(), "10 11 12 13");

  CharRowText chars;
  EXPECT_EQ(FormatCharRow(data.data() + 16, 4, chars), 4u);
  EXPECT_STREQ(chars.data(), "....");
}

TEST(RowText, CharacterColumnShowsOnlyPrintableLatin1) {
  struct Case {
    uint8_t byte;
    uint8_t shown;
  };
  const Case cases[] = {{0x00, '.'},  {0x1F, '.'},  {0x20, 0x20}, {0x41, 'A'},
                        {0x7E, 0x7E}, {0x7F, '.'},  {0x80, '.'},  {0x9F, '.'},
                        {0xA0, '.'},  {0xA1, 0xA1}, {0xFF, 0xFF}};
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayCode(c.byte), c.shown) << "byte " << int(c.byte);
    CharRowText row;
    FormatCharRow(&c.byte, 1, row);
    // The buffer holds char, which may be signed; without the cast 0xA1 could compare as a
    // negative number.
    EXPECT_EQ(static_cast<uint8_t>(row[0]), c.shown) << "byte " << int(c.byte);
  }
}

TEST(RowText, BuffersHoldTheLargestRowsAndAddresses) {
  const std::vector<uint8_t> data(1000, 0xAB);
  HexRowText hex;
  // 1000 bytes are asked for, but the row is cut to kMaxRowLength; the last byte has no blank
  // after it, hence the - 1.
  EXPECT_EQ(FormatHexRow(data.data(), 1000, hex), 3u * kMaxRowLength - 1);
  CharRowText chars;
  EXPECT_EQ(FormatCharRow(data.data(), 1000, chars), kMaxRowLength);
  AddressText address;
  EXPECT_EQ(FormatAddress(0xFFFFFFFFu, 99, address), kMaxAddressDigits);
  EXPECT_EQ(std::string(address.data()), std::string(23, '0') + "FFFFFFFF");
  // The digit count is a minimum: 0 still prints both digits of 0x1A.
  EXPECT_EQ(FormatAddress(0x1A, 0, address), 2u);
  EXPECT_STREQ(address.data(), "1A");
}

TEST(RowText, SelectedSpanCoversDigitsAndInnerSpaces) {
  struct Case {
    uint32_t rowStart, count, selStart, selEnd;
    bool any;
    size_t begin, end;
  };
  // Both selection ends are inclusive. Bytes 18 to 20 are cells 2 to 4 of the row at 16, so the
  // span runs from 2 * 3 = 6 to 4 * 3 + 2 = 14.
  const Case cases[] = {
      {16, 16, 18, 20, true, 6, 14},   // inside the row
      {16, 16, 2, 20, true, 0, 14},    // began on an earlier row
      {16, 16, 18, 40, true, 6, 47},   // goes on past the row
      {16, 4, 0, 100, true, 0, 11},    // short last row, wholly selected
      {16, 16, 0, 15, false, 0, 0},    // ends before the row
      {16, 16, 32, 40, false, 0, 0},   // starts after the row
      {16, 16, 31, 31, true, 45, 47},  // last byte only
  };
  for (const Case& c : cases) {
    size_t b = 0;
    size_t e = 0;
    EXPECT_EQ(SelectedHexSpan(c.rowStart, c.count, c.selStart, c.selEnd, &b, &e), c.any);
    if (c.any) {
      EXPECT_EQ(b, c.begin) << c.selStart << ".." << c.selEnd;
      EXPECT_EQ(e, c.end) << c.selStart << ".." << c.selEnd;
    }
  }
}

}  // namespace
}  // namespace fq::hexedit
