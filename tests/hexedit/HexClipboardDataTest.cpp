/*
 * Checks how selected bytes become clipboard data and how such data is read back. Table cases
 * drive a payload builder that yields display text and a binary block, which is a four-byte
 * little-endian count followed by the raw bytes. The decoder is then fed blocks whose count
 * disagrees with their size. Two plain text formatters are compared with exact strings, and the
 * output of one goes on through the find-pattern parser. Selections include both ends, so 5 to 5
 * is one byte.
 */
#include "HexClipboardData.h"
#include "HexSearch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fq::hexedit {
namespace {

// Values wrap modulo 256: 40 bytes from 0xF0 reach 0xFF at index 15 and go on with 0x00 at index
// 16.
std::vector<uint8_t> Sequence(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<uint8_t>(first + i);
  }
  return bytes;
}

struct CopyCase {
  const char* name;
  uint32_t first;
  uint32_t last;
  const char* text;
};

// 64 bytes 0xA0.., 16 a row.
const CopyCase kCopyCases[] = {
    {"WholeTwentyBytes", 0, 19, "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\nB0 B1 B2 B3\n"},
    {"ThreeFromColumn14StartAtColumn0", 14, 16, "AE AF B0\n"},
    {"SeventeenFromColumn14StillColumn0", 14, 30,
     "AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD\nBE\n"},
    {"TwentyFromColumn14KeepTheirColumn", 14, 33,
     "                                          AE AF\n"
     "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF\nC0 C1\n"},
    {"OneByte", 5, 5, "A5\n"},
};

class CopyTable : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyTable, TextAndBlockHoldTheSelectedBytes) {
  const CopyCase& c = GetParam();
  const std::vector<uint8_t> data = Sequence(64, 0xA0);
  const ClipboardPayload payload = BuildClipboardPayload(data.data(), c.first, c.last, 16);
  EXPECT_EQ(payload.text, c.text);

  // Both ends are included, hence the + 1. The largest case has 20 bytes, so the count fits its
  // low byte and the other three must be 0.
  const uint32_t n = c.last - c.first + 1;
  ASSERT_EQ(payload.block.size(), 4u + n);
  EXPECT_EQ(payload.block[0], n & 0xFF);
  EXPECT_EQ(payload.block[1], 0);
  EXPECT_EQ(payload.block[2], 0);
  EXPECT_EQ(payload.block[3], 0);
  EXPECT_EQ(std::vector<uint8_t>(payload.block.begin() + 4, payload.block.end()),
            std::vector<uint8_t>(data.begin() + c.first, data.begin() + c.last + 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyTable, testing::ValuesIn(kCopyCases),
                         [](const testing::TestParamInfo<CopyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ClipboardBlock, CountIsLittleEndianForLargeSelections) {
  // 0x10203 bytes give every count byte a different value, so a swapped byte order cannot pass.
  // The last offset is one less, 0x10202.
  const std::vector<uint8_t> data(0x10203, 0x5A);
  const ClipboardPayload payload = BuildClipboardPayload(data.data(), 0, 0x10202, 16);
  ASSERT_GE(payload.block.size(), 4u);
  EXPECT_EQ(payload.block[0], 0x03);
  EXPECT_EQ(payload.block[1], 0x02);
  EXPECT_EQ(payload.block[2], 0x01);
  EXPECT_EQ(payload.block[3], 0x00);
  EXPECT_EQ(payload.text.back(), '\n');
}

// The count is reported as stored, while the usable size is the smaller of the count and the bytes
// after the four-byte header: a count of 1000 over 3 bytes gives 3, and a count of 2 over 3 bytes
// gives 2.
TEST(ClipboardBlock, DecodeNeverReachesPastTheBlock) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    bool ok;
    uint32_t count;
    size_t usable;
  };
  const Case cases[] = {
      {"exact", {3, 0, 0, 0, 1, 2, 3}, true, 3, 3},
      {"count larger than bytes", {0xE8, 0x03, 0, 0, 1, 2, 3}, true, 1000, 3},
      {"huge count, no bytes", {0xFF, 0xFF, 0xFF, 0xFF}, true, 0xFFFFFFFFu, 0},
      {"count smaller than bytes", {2, 0, 0, 0, 1, 2, 3}, true, 2, 2},
      {"zero count", {0, 0, 0, 0, 9}, true, 0, 0},
      {"too short for a count", {3, 0, 0}, false, 0, 0},
      {"empty", {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    BinaryBlock decoded;
    ASSERT_EQ(DecodeBinaryBlock(c.block.data(), c.block.size(), &decoded), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(decoded.count, c.count) << c.name;
      EXPECT_EQ(decoded.usable, c.usable) << c.name;
      // The decoded pointer refers into the caller's block, so it is good only as long as that
      // block lives.
      EXPECT_EQ(decoded.bytes, c.block.data() + 4) << c.name;
    }
  }
}

TEST(TextCopies, CArrayAndHexTextLayouts) {
  const std::vector<uint8_t> data = Sequence(64, 0xA0);
  struct Case {
    const char* name;
    uint32_t first;
    uint32_t last;
    const char* cArray;
    const char* hexText;
  };
  const Case cases[] = {
      {"one byte", 3, 3, "const unsigned char data[1] = {\n    0xa3\n};\n", "A3\n"},
      {"sixteen fill exactly one line", 0, 15,
       "const unsigned char data[16] = {\n"
       "    0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, "
       "0xae, 0xaf\n"
       "};\n",
       "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\n"},
      // Lines count from the first selected byte, not from the editor's rows.
      {"seventeen from column 14", 14, 30,
       "const unsigned char data[17] = {\n"
       "    0xae, 0xaf, 0xb0, 0xb1, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xbb, "
       "0xbc, 0xbd,\n"
       "    0xbe\n"
       "};\n",
       "AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD\nBE\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCArray(data.data(), c.first, c.last), c.cArray) << c.name;
    EXPECT_EQ(FormatHexText(data.data(), c.first, c.last), c.hexText) << c.name;
  }
  // A range whose end lies before its start, or a null buffer, gives an empty string.
  EXPECT_EQ(FormatCArray(data.data(), 5, 4), "");
  EXPECT_EQ(FormatHexText(nullptr, 0, 0), "");
}

TEST(TextCopies, HexTextReadsBackAsAFindPattern) {
  const std::vector<uint8_t> data = Sequence(40, 0xF0);
  std::vector<uint8_t> parsed;
  // Offsets 2 to 37 are 36 bytes, laid out as lines of 16, 16 and 4, so the parser must take line
  // breaks as separators as well as spaces.
  ASSERT_TRUE(ParseHexBytes(FormatHexText(data.data(), 2, 37), &parsed));
  EXPECT_EQ(parsed, std::vector<uint8_t>(data.begin() + 2, data.begin() + 38));
}

}  // namespace
}  // namespace fq::hexedit
