#include "IntelHex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexText.h"

namespace fq {
namespace {

using fqtest::Block;
using fqtest::Counting;
using fqtest::DataRecord;
using fqtest::EndOfFile;
using fqtest::HexRecord;
using fqtest::LinearBase;
using fqtest::SegmentBase;

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

struct ReadCase {
  const char* name;
  std::string text;
  ByteBlock image;  // expected; empty means no image
};

ByteBlock Concat(std::vector<std::vector<std::uint8_t>> parts) {
  ByteBlock all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(ReadIntelHexTest, ReadsRecordsTheWayTheTableSays) {
  const std::vector<ReadCase> cases = {
      {"one record", DataRecord(0, {1, 2, 3}) + EndOfFile(), {1, 2, 3}},
      {"data at 0x8000 starts the image", DataRecord(0x8000, {7, 8}) + EndOfFile(), {7, 8}},
      {"lower-case digits, valid", ":03000000aabbcccc\n:00000001ff\n", {0xAA, 0xBB, 0xCC}},
      {"gap reads 0xFF", DataRecord(0, {1}) + DataRecord(3, {2}), {1, 0xFF, 0xFF, 2}},
      {"records out of order", DataRecord(4, {5, 6}) + DataRecord(2, {3, 4}), {3, 4, 5, 6}},
      {"overlap: the later record wins", DataRecord(0, {1, 2, 3}) + DataRecord(1, {9}), {1, 9, 3}},
      {"no end record: reads to the last line", DataRecord(0, {1}) + DataRecord(1, {2}), {1, 2}},
      {"records after the end record are ignored",
       DataRecord(0, {1}) + EndOfFile() + DataRecord(1, {2}),
       {1}},
      {"type above 5 ends the reading",
       DataRecord(0, {1}) + HexRecord(6, 0, {}) + DataRecord(1, {2}),
       {1}},
      {"start addresses are ignored",
       HexRecord(3, 0, {0, 0, 0, 0}) + DataRecord(0, {1}) + HexRecord(5, 0, {0, 0, 1, 0}) +
           DataRecord(1, {2}),
       {1, 2}},
      {"checksum failure ends the reading silently",
       DataRecord(0, {1}) + ":0100010002FF\r\n" + DataRecord(2, {3}),
       {1}},
      {"odd digit count ends the reading",
       DataRecord(0, {1}) + ":010001000\n" + DataRecord(2, {3}),
       {1}},
      {"non-hex character ends the reading",
       DataRecord(0, {1}) + ":0100010G02FB\n" + DataRecord(2, {3}),
       {1}},
      {"count not matching the line ends the reading",
       DataRecord(0, {1}) + ":0200010002FB\n" + DataRecord(2, {3}),
       {1}},
      {"trailing space ends the reading", DataRecord(0, {1}) + ":0100010002FC \n", {1}},
      {"short record ends the reading", DataRecord(0, {1}) + ":00\n" + DataRecord(1, {2}), {1}},
      {"lines without a colon and empty colon lines are passed over",
       "garbage\n\n\r\n" + DataRecord(0, {1}) + ":\n;comment\n" + DataRecord(1, {2}),
       {1, 2}},
      {"bare CR and LF runs separate lines", ":0100000001FE\r\r\n\n:0100010002FC", {1, 2}},
      {"segment base shifts by 4", DataRecord(0, {1}) + SegmentBase(0x0001) + DataRecord(0, {2}),
       Concat({{1}, std::vector<std::uint8_t>(15, 0xFF), {2}})},
      {"extended record with count 1 is ignored",
       DataRecord(0, {1}) + HexRecord(4, 0, {1}) + DataRecord(1, {2}),
       {1, 2}},
      {"extended record with an address field is ignored",
       DataRecord(0, {1}) + HexRecord(4, 2, {0, 1}) + DataRecord(1, {2}),
       {1, 2}},
      {"272-byte image",
       DataRecord(0, Counting(16)) + DataRecord(0x100, Counting(16, 0x40)) + EndOfFile(),
       Concat({Counting(16), std::vector<std::uint8_t>(0xF0, 0xFF), Counting(16, 0x40)})},
      {"no data record gives no image", LinearBase(1) + EndOfFile(), {}},
      {"empty text gives no image", "", {}},
      {"only a zero-length data record gives no image", DataRecord(0x10, {}) + EndOfFile(), {}},
  };
  for (const ReadCase& c : cases) {
    ByteBlock block = Block(c.text);
    const HexReadResult result = ReadIntelHex(block, kNoLimit);
    EXPECT_EQ(result.status, c.image.empty() ? HexReadStatus::NoImage : HexReadStatus::Image)
        << c.name;
    EXPECT_EQ(result.length, c.image.size()) << c.name;
    EXPECT_EQ(block, c.image) << c.name;
  }
}

TEST(ReadIntelHexTest, LinearBasePlacesDataSixtyFourKiBHigher) {
  const std::string text =
      DataRecord(0, {0xAA}) + LinearBase(0x0001) + DataRecord(0, {1, 2, 3, 4}) + EndOfFile();
  ByteBlock block = Block(text);
  const HexReadResult result = ReadIntelHex(block, kNoLimit);
  ASSERT_EQ(result.status, HexReadStatus::Image);
  ASSERT_EQ(block.size(), 65536u + 4u);
  EXPECT_EQ(block[0], 0xAA);
  EXPECT_EQ(block[1], 0xFF);
  EXPECT_EQ(block[65536], 1);
  EXPECT_EQ(block[65539], 4);

  // The same text against a 32 KiB flash is refused, and the text is kept.
  ByteBlock refused = Block(text);
  const HexReadResult tooLarge = ReadIntelHex(refused, 32768);
  EXPECT_EQ(tooLarge.status, HexReadStatus::TooLarge);
  EXPECT_EQ(tooLarge.length, 65540u);
  EXPECT_EQ(refused, Block(text));
}

TEST(ReadIntelHexTest, RecordsFourGiBApartAreRefusedBeforeAllocating) {
  // Without the limit this would ask for an image of almost 4 GiB.
  const std::string text =
      DataRecord(0, {1}) + LinearBase(0xFFFF) + DataRecord(0xFFF0, Counting(16)) + EndOfFile();
  ByteBlock block = Block(text);
  const HexReadResult result = ReadIntelHex(block, std::uint64_t{128} << 20);
  EXPECT_EQ(result.status, HexReadStatus::TooLarge);
  EXPECT_EQ(result.length, 0x100000000ull);
}

TEST(ReadIntelHexTest, ImageExactlyAtTheLimitIsAccepted) {
  ByteBlock block = Block(DataRecord(0, Counting(8)) + DataRecord(8, Counting(8, 8)));
  const HexReadResult result = ReadIntelHex(block, 16);
  EXPECT_EQ(result.status, HexReadStatus::Image);
  EXPECT_EQ(block, Counting(16));
}

}  // namespace
}  // namespace fq
