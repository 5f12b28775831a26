/*
 * Checks how text moves between strings and the fixed-size fields of the library's records. The
 * tests fill a field or its neighbour with a marker byte first, so that a read past the end or a
 * write beyond it shows up. Text fields keep room for a NUL, byte fields may be full to the last
 * byte, and option choices are reached through a block handle.
 */
#include "RecordFields.h"

#include "vq_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace fq::adapter {
namespace {

TEST(RecordFields, ReadingAFieldWithoutNulStopsAtItsEnd) {
  TargetContext ctx{};
  std::memset(ctx.partName, 'A', sizeof ctx.partName);
  // The bytes right behind the field must not leak into its text.
  std::memset(&ctx.options, 'B', sizeof ctx.options);
  EXPECT_EQ(ReadRecordField(ctx.partName), std::string(32, 'A'));

  // Seven bytes are copied, the inner NUL included; the text ends at that NUL although more
  // letters follow.
  std::memcpy(ctx.partName, "M0\0junk", 7);
  EXPECT_EQ(ReadRecordField(ctx.partName), "M0");

  std::memset(ctx.customerString, 'C', sizeof ctx.customerString);
  EXPECT_EQ(ReadRecordBytes(ctx.customerString), std::string(16, 'C'));
  std::memset(ctx.serialString, 0xFF, sizeof ctx.serialString);
  std::memcpy(ctx.serialString, "SN", 2);
  EXPECT_EQ(ReadRecordBytes(ctx.serialString, 0xFF), "SN");
}

TEST(RecordFields, CopyingCutsAtACharacterBoundary) {
  struct Case {
    std::string text;
    std::string kept;
  };
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  // 31 of the 32 bytes can hold text. With 29 letters the euro sign would end at 32, so it is
  // dropped whole; with 28 it ends at 31 and stays.
  const Case cases[] = {
      {std::string(30, 'x') + euro, std::string(30, 'x')},
      {std::string(29, 'x') + euro, std::string(29, 'x')},
      {std::string(28, 'x') + euro, std::string(28, 'x') + euro},
      {std::string(31, 'x'), std::string(31, 'x')},
      {std::string(40, 'x'), std::string(31, 'x')},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    TargetContext ctx{};
    std::memset(ctx.partName, 'Z', sizeof ctx.partName);
    std::memset(&ctx.options, 'B', sizeof ctx.options);
    EXPECT_EQ(CopyToRecordField(ctx.partName, c.text), c.kept.size());
    EXPECT_EQ(ReadRecordField(ctx.partName), c.kept);
    for (std::size_t i = c.kept.size(); i < sizeof ctx.partName; ++i) {
      EXPECT_EQ(ctx.partName[i], 0) << i;
    }
    // Four untouched 'B' bytes: clearing the rest of the field stopped at its end.
    EXPECT_EQ(ctx.options[0].key, 0x42424242);
  }
}

TEST(RecordFields, ByteFieldsMayBeFilledWithoutNul) {
  TargetContext ctx{};
  // 2 + 5 x 3 bytes: the last character does not fit into 16 bytes.
  const std::string chinese = "ab客户字符串";
  // Two letters and four characters of three bytes make 14; a fifth would end at 17.
  EXPECT_EQ(CopyToRecordBytes(ctx.customerString, chinese, 0), 14u);
  EXPECT_EQ(ReadRecordBytes(ctx.customerString), "ab客户字符");
  EXPECT_EQ(ctx.customerString[14], 0);
  EXPECT_EQ(ctx.customerString[15], 0);
  const std::string latin(16, 'Q');
  // All 16 bytes are used, since a byte field needs no closing NUL.
  EXPECT_EQ(CopyToRecordBytes(ctx.customerString, latin, 0), 16u);
  EXPECT_EQ(ReadRecordBytes(ctx.customerString), latin);

  EXPECT_EQ(CopyToRecordBytes(ctx.serialString, "SERIAL", 0xFF), 6u);
  for (std::size_t i = 6; i < sizeof ctx.serialString; ++i) {
    EXPECT_EQ(ctx.serialString[i], 0xFF) << i;
  }
  EXPECT_EQ(ReadRecordBytes(ctx.serialString, 0xFF), "SERIAL");
  EXPECT_EQ(ctx.serialNumber, 0u);
}

TEST(RecordFields, OptionChoicesResolveThroughTheirHandle) {
  static const char kChoices[] = "4K,0|8K,1";
  OptionEntry option{};
  EXPECT_EQ(OptionChoicesText(option), "");

  option.choices = vqBlockHandle(const_cast<char*>(kChoices));
  ASSERT_NE(option.choices, 0u);
  // Compares addresses, not text: the handle leads to the very array it was made for.
  EXPECT_EQ(ResolveBlock(option.choices), kChoices);
  EXPECT_EQ(OptionChoicesText(option), "4K,0|8K,1");

  // The entry keeps its old handle number, so this also covers a handle that is set but no longer
  // resolves.
  vqReleaseBlockHandle(option.choices);
  EXPECT_EQ(ResolveBlock(option.choices), nullptr);
  EXPECT_EQ(OptionChoicesText(option), "");
}

}  // namespace
}  // namespace fq::adapter
