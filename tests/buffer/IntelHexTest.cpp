/*
 * Checks how Intel HEX text becomes a flat byte image, or is refused with a status and, for a bad
 * line, its number. Texts are built with the fqtest helpers or written out by hand, viewed as
 * bytes, and read either in one ReadIntelHex call or through an IntelHexReader that is fed pieces
 * and then finished. The image starts at the lowest data address, not at 0, so expected images
 * carry no leading fill. A size limit applies to the span between the lowest and highest data
 * byte, and the last tests probe both sides of it.
 */
#include "IntelHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "HexText.h"

namespace fq::buffer {
namespace {

using fqtest::Counting;
using fqtest::DataRecord;
using fqtest::EndOfFile;
using fqtest::HexRecord;
using fqtest::IntelHex;
using fqtest::LinearBase;
using fqtest::SegmentBase;

// All 64 bits set, so no span built in these tests can exceed it.
constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

ByteBlock Concat(std::vector<std::vector<std::uint8_t>> parts) {
  ByteBlock all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The view points into the string's own storage, so the string has to outlive it. A temporary
// lasts until the end of the full expression, which covers a nested ReadIntelHex call but not a
// view kept for later.
ByteView View(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The text handed to the reader in pieces of `size` bytes.
HexReadResult ReadInPieces(const std::string& text, std::size_t size, std::uint64_t limit) {
  IntelHexReader reader(limit);
  const ByteView all = View(text);
  // The size must not be 0, or the loop would never advance. The last piece is cut to what
  // remains: 13 bytes in pieces of 3 go in as 3, 3, 3, 3 and 1. An empty text feeds nothing, and
  // Finish alone gives its result.
  for (std::size_t at = 0; at < all.size(); at += size) {
    if (!reader.Feed(all.subspan(at, std::min(size, all.size() - at))))
      break;
  }
  // Also reached when Feed has returned false, since the status and line of a refusal are read
  // from this result.
  return reader.Finish();
}

struct ReadCase {
  const char* name;
  std::string text;
  HexReadStatus status;
  std::uint64_t line;  // BadLine only
  ByteBlock image;
};

constexpr HexReadStatus kImage = HexReadStatus::Image;
constexpr HexReadStatus kNoImage = HexReadStatus::NoImage;
constexpr HexReadStatus kBad = HexReadStatus::BadLine;

TEST(ReadIntelHexTest, ReadsWholeTextsAndRefusesTheLineAtFault) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string one = DataRecord(0, {1});
  const std::string two = DataRecord(1, {2});
  // The last byte of a record brings the sum of its bytes to 0 modulo 256: 01+00+01+00+02 = 04
  // needs FC. In the count row, FB is the right checksum for 02 00 01 00 02, so only the count can
  // cause the refusal. A segment base of 1 means address 1 << 4 = 16, hence 15 fill bytes between
  // the two data bytes.
  const std::vector<ReadCase> cases = {
      {"one record", DataRecord(0, {1, 2, 3}) + EndOfFile(), kImage, 0, {1, 2, 3}},
      {"data at 0x8000 starts the image",
       DataRecord(0x8000, {7, 8}) + EndOfFile(),
       kImage,
       0,
       {7, 8}},
      {"lower-case digits", ":03000000aabbcccc\n:00000001ff\n", kImage, 0, {0xAA, 0xBB, 0xCC}},
      {"gap reads 0xFF", DataRecord(0, {1}) + DataRecord(3, {2}), kImage, 0, {1, 0xFF, 0xFF, 2}},
      {"records out of order",
       DataRecord(4, {5, 6}) + DataRecord(2, {3, 4}),
       kImage,
       0,
       {3, 4, 5, 6}},
      {"overlap: the later record wins",
       DataRecord(0, {1, 2, 3}) + DataRecord(1, {9}),
       kImage,
       0,
       {1, 9, 3}},
      {"no end record: reads to the last line", one + two, kImage, 0, {1, 2}},
      {"no line end after the last record", one + ":0100010002FC", kImage, 0, {1, 2}},
      {"CR only, LF only and empty lines",
       ":0100000001FE\r\r\n\n:0100010002FC\n\r\n",
       kImage,
       0,
       {1, 2}},
      {"start addresses are ignored",
       HexRecord(3, 0, {0, 0, 0, 0}) + one + HexRecord(5, 0, {0, 0, 1, 0}) + two,
       kImage,
       0,
       {1, 2}},
      {"segment base shifts by 4", one + SegmentBase(0x0001) + DataRecord(0, {2}), kImage, 0,
       Concat({{1}, std::vector<std::uint8_t>(15, 0xFF), {2}})},
      {"272-byte image",
       DataRecord(0, Counting(16)) + DataRecord(0x100, Counting(16, 0x40)) + EndOfFile(), kImage, 0,
       Concat({Counting(16), std::vector<std::uint8_t>(0xF0, 0xFF), Counting(16, 0x40)})},

      // What a hand-edited or re-saved file carries around its records.
      {"byte-order mark", bom + one + two + EndOfFile(), kImage, 0, {1, 2}},
      {"blanks and tabs around records",
       " \t" + one.substr(0, one.size() - 2) + " \t\r\n\t" + two,
       kImage,
       0,
       {1, 2}},
      {"blank lines of blanks", one + "   \r\n\t\r\n" + two, kImage, 0, {1, 2}},
      {"final Ctrl-Z", one + two + "\x1A", kImage, 0, {1, 2}},
      {"Ctrl-Z right after the last digits, then line ends",
       one + ":0100010002FC\x1A\r\n \r\n\x1A",
       kImage,
       0,
       {1, 2}},
      {"anything after the end record is not read",
       one + EndOfFile() + "garbage\r\n:0100010002FF\r\n",
       kImage,
       0,
       {1}},

      // Records that hold no data bytes.
      {"a count-0 record does not start the image",
       HexRecord(0, 0x0000, {}) + DataRecord(0x100, {1, 2, 3, 4}) + EndOfFile(),
       kImage,
       0,
       {1, 2, 3, 4}},
      {"a count-0 record does not end the image",
       DataRecord(0x10, {1}) + HexRecord(0, 0x80, {}) + EndOfFile(),
       kImage,
       0,
       {1}},
      {"records without data give no image", LinearBase(1) + EndOfFile(), kNoImage, 0, {}},
      {"only a zero-length data record", DataRecord(0x10, {}) + EndOfFile(), kNoImage, 0, {}},

      // Refused, with the line named.
      {"wrong checksum", one + ":0100010002FF\r\n" + DataRecord(2, {3}), kBad, 2, {}},
      {"odd digit count", one + ":010001000\n" + DataRecord(2, {3}), kBad, 2, {}},
      {"a character that is not a hex digit", one + ":0100010G02FB\n", kBad, 2, {}},
      {"count not matching the line", one + ":0200010002FB\n", kBad, 2, {}},
      {"fewer than five bytes", one + ":00\n", kBad, 2, {}},
      {"a colon alone", one + ":\n" + two, kBad, 2, {}},
      {"a blank between digits", one + ":01000100 02FC\n", kBad, 2, {}},
      {"plain text", "This is not a HEX file.\n", kBad, 1, {}},
      {"a comment line", one + "; version 2\n" + two, kBad, 2, {}},
      {"text after a Ctrl-Z", one + "\x1A" + two, kBad, 2, {}},
      {"a byte-order mark that is not at the start", one + bom + two, kBad, 2, {}},
      {"the start of a byte-order mark", "\xEF\xBB" + one, kBad, 1, {}},
      {"type above 5", one + HexRecord(6, 0, {}) + two, kBad, 2, {}},
      {"end record with data", one + HexRecord(1, 0, {0}), kBad, 2, {}},
      {"extended record with one data byte", one + HexRecord(4, 0, {1}) + two, kBad, 2, {}},
      {"extended record with an address field", one + HexRecord(2, 2, {0, 1}) + two, kBad, 2, {}},
      {"start record with three data bytes", one + HexRecord(5, 0, {0, 0, 1}), kBad, 2, {}},
      {"line ends counted as an editor counts them",
       one + "\r\n\n\r" + ":0100010002FF\r\n",
       kBad,
       5,
       {}},
      {"the last line, without a line end", one + two + ":0100020003F9", kBad, 3, {}},
      {"empty text", "", kBad, 1, {}},
      {"only blank lines: the line where the text ends", "\r\n \r\n", kBad, 3, {}},
      {"only a byte-order mark", bom, kBad, 1, {}},
  };
  for (const ReadCase& c : cases) {
    // Piece 0 stands for the single call. One-byte pieces split the byte-order mark, the CR LF
    // pairs and the records across calls, so the reader has to carry its state from one Feed to
    // the next.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(c.name) + (piece == 0 ? ", whole" : ", in pieces of ") +
                   (piece == 0 ? "" : std::to_string(piece)));
      const HexReadResult result =
          piece == 0 ? ReadIntelHex(View(c.text), kNoLimit) : ReadInPieces(c.text, piece, kNoLimit);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.line, c.status == kBad ? c.line : 0u);
      // Refused rows expect length 0 here. A TooLarge result differs: it reports a length with an
      // empty image.
      EXPECT_EQ(result.length, c.image.size());
      EXPECT_EQ(result.image, c.image);
    }
  }
}

// A byte-order mark once cost the first record, and one blank at a line end
// the rest of the file; both must read like the clean text.
TEST(ReadIntelHexTest, MarkedAndBlankedTextsReadLikeTheCleanOne) {
  const std::vector<std::uint8_t> data = Counting(1024, 0x21);
  const std::string clean = IntelHex(data);
  std::string blanked;
  int line = 0;
  // Each line, the last included, must end in CR LF. Otherwise find returns npos, and end + 2
  // wraps around to 1.
  for (std::size_t at = 0; at < clean.size();) {
    const std::size_t end = clean.find("\r\n", at);
    blanked.append(clean, at, end - at);
    blanked += ++line == 41 ? " \r\n" : "\r\n";
    at = end + 2;
  }
  ASSERT_EQ(line, 65);
  for (const std::string& text : {"\xEF\xBB\xBF" + clean, blanked, "\t" + clean + "\x1A"}) {
    const HexReadResult result = ReadIntelHex(View(text), kNoLimit);
    ASSERT_EQ(result.status, HexReadStatus::Image);
    EXPECT_EQ(result.image, ByteBlock(data.begin(), data.end()));
  }
}

// Records in any order give the same image; records running downwards make
// the image grow at its start many times.
TEST(ReadIntelHexTest, RecordsInAnyOrderGiveTheSameImage) {
  ByteBlock expected(0x30000, 0xFF);
  std::vector<std::string> records;
  // The fixed seed repeats the same record bytes in every run. The shuffle below draws from the
  // same generator.
  std::mt19937 random(11);
  for (std::uint32_t at = 0x100; at + 16 <= expected.size(); at += 16) {
    // Skips one row in 256, such as 0x800 and 0x1800, so the reader has to supply 16 fill bytes
    // there.
    if (at % 0x1000 == 0x800)  // leave gaps
      continue;
    std::vector<std::uint8_t> bytes(16);
    for (auto& b : bytes)
      b = static_cast<std::uint8_t>(random());
    std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
    // Each entry brings its own linear base, so it keeps its address wherever the order puts it.
    // For 0x12340 the base is 1 and the record address 0x2340.
    records.push_back(LinearBase(at >> 16) + DataRecord(at & 0xFFFF, bytes));
  }
  // The lowest record lies at 0x100, where the image begins, so the fill before it must go.
  expected.erase(expected.begin(), expected.begin() + 0x100);

  std::vector<std::vector<std::string>> orders = {records, records, records};
  std::reverse(orders[1].begin(), orders[1].end());
  std::shuffle(orders[2].begin(), orders[2].end(), random);
  for (const auto& order : orders) {
    std::string text;
    for (const std::string& r : order)
      text += r;
    // The end record is added after the ordering, because reading stops at it.
    const HexReadResult result = ReadIntelHex(View(text + EndOfFile()), kNoLimit);
    ASSERT_EQ(result.status, HexReadStatus::Image);
    EXPECT_TRUE(result.image == expected);
  }
}

TEST(ReadIntelHexTest, LinearBasePlacesDataSixtyFourKiBHigher) {
  const std::string text =
      DataRecord(0, {0xAA}) + LinearBase(0x0001) + DataRecord(0, {1, 2, 3, 4}) + EndOfFile();
  const HexReadResult result = ReadIntelHex(View(text), kNoLimit);
  ASSERT_EQ(result.status, HexReadStatus::Image);
  // Stops the test on a wrong size, before the indexing below could run past the image. The base
  // of 1 puts the second record at 1 << 16 = 65536.
  ASSERT_EQ(result.image.size(), 65536u + 4u);
  EXPECT_EQ(result.image[0], 0xAA);
  EXPECT_EQ(result.image[1], 0xFF);
  EXPECT_EQ(result.image[65536], 1);
  EXPECT_EQ(result.image[65539], 4);

  // The same text against a 32 KiB flash is refused, whatever the pieces.
  for (std::size_t piece : {std::size_t{1}, text.size()}) {
    const HexReadResult tooLarge = ReadInPieces(text, piece, 32768);
    EXPECT_EQ(tooLarge.status, HexReadStatus::TooLarge);
    // The length still tells the span that was needed, 65536 + 4, although no image is handed out.
    EXPECT_EQ(tooLarge.length, 65540u);
    EXPECT_TRUE(tooLarge.image.empty());
  }
}

TEST(ReadIntelHexTest, RecordsFourGiBApartAreRefusedWithoutAllocatingTheSpan) {
  // Without the limit this would ask for an image of 4 GiB.
  const std::string text =
      DataRecord(0, {1}) + LinearBase(0xFFFF) + DataRecord(0xFFF0, Counting(16)) + EndOfFile();
  const HexReadResult result = ReadIntelHex(View(text), std::uint64_t{128} << 20);
  EXPECT_EQ(result.status, HexReadStatus::TooLarge);
  // The last record starts at 0xFFFFFFF0 and holds 16 bytes, so the span from address 0 is one
  // more than 32 bits can hold.
  EXPECT_EQ(result.length, 0x100000000ull);

  // A bad line after the span outgrew the limit is the reason given; text
  // after the end record is still not read.
  const HexReadResult bad =
      ReadIntelHex(View(DataRecord(0, Counting(32)) + "oops\r\n" + EndOfFile()), 16);
  EXPECT_EQ(bad.status, HexReadStatus::BadLine);
  EXPECT_EQ(bad.line, 2u);
  EXPECT_EQ(ReadIntelHex(View(text + "oops\r\n"), 16).status, HexReadStatus::TooLarge);
}

// The limit is inclusive: 16 bytes pass a limit of 16 and fail one of 15. The upper half comes
// first, so the span must be measured by addresses and not by record order.
TEST(ReadIntelHexTest, ImageExactlyAtTheLimitIsAccepted) {
  const std::string text = DataRecord(8, Counting(8, 8)) + DataRecord(0, Counting(8));
  const HexReadResult result = ReadIntelHex(View(text), 16);
  EXPECT_EQ(result.status, HexReadStatus::Image);
  EXPECT_EQ(result.image, Counting(16));
  EXPECT_EQ(ReadIntelHex(View(text), 15).status, HexReadStatus::TooLarge);
}

}  // namespace
}  // namespace fq::buffer
