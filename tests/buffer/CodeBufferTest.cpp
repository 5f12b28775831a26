/*
 * Checks the arithmetic behind the code buffer: its checksums, the padding of images and the way
 * an image is combined with the bytes already there. Each compose test uses small blocks with
 * distinct values, so every output byte shows whether it came from the old buffer, the image or
 * the fill. The mode decides whether old bytes survive, and the fill-unused switch whether the
 * result is stretched or cut to the flash size.
 */
#include "CodeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fq::buffer {
namespace {

ByteBlock Bytes(std::initializer_list<int> values) {
  ByteBlock block;
  for (int v : values)
    block.push_back(static_cast<std::uint8_t>(v));
  return block;
}

struct ChecksumCase {
  const char* name;
  ByteBlock bytes;
  std::uint8_t fill;
  std::uint32_t flash;
  std::uint16_t buffer;
  std::uint16_t chip;
};

TEST(ChecksumsTest, KnownAnswers) {
  // The chip sum adds the fill for the flash bytes behind the buffer. Empty with fill FF: 32768 x
  // 255 = 0x7F8000, low half 0x8000. 300 x 255 = 0x12AD4 gives 0x2AD4. A buffer longer than the
  // flash adds no fill, so both sums agree.
  const std::vector<ChecksumCase> cases = {
      {"empty, fill FF", {}, 0xFF, 32768, 0x0000, 0x8000},
      {"empty, fill 00", {}, 0x00, 32768, 0x0000, 0x0000},
      {"one byte", Bytes({0x12}), 0xFF, 4, 0x0012, 0x0012 + 3 * 0xFF},
      {"as long as the flash", Bytes({1, 2, 3, 0xFF}), 0xFF, 4, 0x0105, 0x0105},
      {"longer than the flash", Bytes({1, 2, 3, 4, 5}), 0xFF, 4, 0x000F, 0x000F},
      {"sum wraps at 16 bits", ByteBlock(300, 0xFF), 0x00, 300, 0x2AD4, 0x2AD4},
  };
  for (const ChecksumCase& c : cases) {
    const Checksums sums = ComputeChecksums(c.bytes, c.fill, c.flash);
    EXPECT_EQ(sums.buffer16(), c.buffer) << c.name;
    EXPECT_EQ(sums.chip16(), c.chip) << c.name;
    // The chip sum can also be had from the 16-bit buffer sum and the length, without the bytes,
    // because the fill is added modulo 65536.
    EXPECT_EQ(ChipChecksumFrom(sums.buffer16(), static_cast<std::uint32_t>(c.bytes.size()), c.fill,
                               c.flash),
              c.chip)
        << c.name;
  }
  EXPECT_EQ(FormatChecksum(0x8000), "8000");
  EXPECT_EQ(FormatChecksum(0x00AB), "00AB");
  EXPECT_EQ(FormatFileSize(1004), "1004");
}

TEST(ChecksumsTest, SumIsThirtyTwoBitsBeforeTheLowHalfIsTaken) {
  // 256 KiB of 0xFF: the 32-bit sum passes 65535 many times over.
  const ByteBlock big(256 * 1024, 0xFF);
  const Checksums sums = ComputeChecksums(big, 0xFF, 512 * 1024);
  // The sum is 0x3FC0000, whose low half is 0, so only the full 32-bit value can prove the result.
  EXPECT_EQ(sums.sum, 256u * 1024u * 0xFFu);
  EXPECT_EQ(sums.chip, 512u * 1024u * 0xFFu);
}

TEST(PadToWordTest, PadsWithTheGivenByteToAMultipleOfFour) {
  const struct { std::size_t in, out; } lengths[] = {{0, 0}, {4, 4}, {5, 8}, {7, 8}, {1001, 1004}};
  for (const auto& l : lengths) {
    ByteBlock image(l.in, 0x11);
    PadToWord(image, 0xFF);
    ASSERT_EQ(image.size(), l.out) << l.in;
    for (std::size_t i = l.in; i < l.out; ++i)
      EXPECT_EQ(image[i], 0xFF);
  }
}

TEST(ComposeBufferTest, FreshWithoutFillUnusedEndsAtTheImage) {
  // Fresh drops the twelve old bytes: four fill bytes lead up to offset 4 and the result ends at 4
  // + 4 = 8.
  const ByteBlock image = Bytes({1, 2, 3, 4});
  const ByteBlock out = ComposeBuffer(Bytes({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}), image, 4,
                                      ComposeMode::Fresh, {0x00, false, 64});
  EXPECT_EQ(out, Bytes({0, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(ComposeBufferTest, FreshWithFillUnusedSpansTheFlashWhateverTheImage) {
  for (std::size_t length : {0u, 4u, 60u, 64u}) {
    const ByteBlock image(length, 0x5A);
    const ByteBlock out = ComposeBuffer({}, image, 0, ComposeMode::Fresh, {0xFF, true, 64});
    ASSERT_EQ(out.size(), 64u) << length;
    for (std::size_t i = 0; i < 64; ++i)
      EXPECT_EQ(out[i], i < length ? 0x5A : 0xFF);
  }
}

TEST(ComposeBufferTest, MergeInsideKeepsTheLengthAndTheImageWins) {
  const ByteBlock existing(16, 0x11);
  const ByteBlock out =
      ComposeBuffer(existing, Bytes({1, 2, 3, 4}), 8, ComposeMode::Merge, {0xFF, true, 64});
  ASSERT_EQ(out.size(), 16u);  // fill-unused does not apply to a merge
  EXPECT_EQ(out[7], 0x11);
  EXPECT_EQ(out[8], 1);
  EXPECT_EQ(out[11], 4);
  EXPECT_EQ(out[12], 0x11);
}

TEST(ComposeBufferTest, MergeBeyondExtendsWithFillInTheGap) {
  const ByteBlock existing(8, 0x11);
  const ByteBlock out =
      ComposeBuffer(existing, Bytes({1, 2, 3, 4}), 12, ComposeMode::Merge, {0x00, false, 64});
  // Old bytes end at 8 and the image starts at 12, so offsets 8 to 11 take the fill.
  EXPECT_EQ(out, Bytes({0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(ComposeBufferTest, InsertFillsToTheFlashOrKeepsTheLongerPart) {
  const ByteBlock existing(8, 0x11);
  const ByteBlock isp = Bytes({1, 2, 3, 4});
  // The image ends exactly at the flash end, 28 + 4 = 32, and offsets 8 to 27 take the fill.
  const ByteBlock filled = ComposeBuffer(existing, isp, 28, ComposeMode::Insert, {0xFF, true, 32});
  ASSERT_EQ(filled.size(), 32u);
  EXPECT_EQ(filled[7], 0x11);
  EXPECT_EQ(filled[8], 0xFF);
  EXPECT_EQ(filled[28], 1);
  // Without fill-unused the longer part sets the length: the old buffer ends at 8, the image at 2
  // + 4 = 6.
  const ByteBlock tight = ComposeBuffer(existing, isp, 2, ComposeMode::Insert, {0xFF, false, 32});
  EXPECT_EQ(tight, Bytes({0x11, 0x11, 1, 2, 3, 4, 0x11, 0x11}));
  // With fill-unused an existing buffer longer than the flash is cut to it.
  const ByteBlock cut =
      ComposeBuffer(ByteBlock(40, 0x22), isp, 0, ComposeMode::Insert, {0xFF, true, 32});
  EXPECT_EQ(cut.size(), 32u);
}

TEST(ComposeBufferTest, LengthNeverWrapsAtThirtyTwoBits) {
  // 0xFFFFFFF8 + 16 in 32 bits would be 8 and pass for a tiny buffer; the length has to be 64 bits
  // wide for a size check to catch it.
  EXPECT_EQ(ComposedLength(0, 16, 0xFFFFFFF8u, ComposeMode::Fresh, {0xFF, false, 64}),
            0x100000008ull);
}

}  // namespace
}  // namespace fq::buffer
