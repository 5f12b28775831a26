/*
 * Checks how ResetContextForPart turns a part record into a fresh target context, along with small
 * rules on names, checksum support and saving. Present options are packed into consecutive slots,
 * and each slot keeps the option's position in the part's own table as its index. An index of -1
 * marks the end of the slots, unless all twenty are taken.
 */
#include "CatalogueFixture.h"
#include "PartContext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fq::parts {
namespace {

using partstest::MakePart;

// present is 1 for an option on offer, 0 for one to skip and -1 for the end of the table. The
// fields not set here stay zero.
OptionEntry Option(int present, int key, int defaultValue, int kind = OPTION_CHECK) {
  OptionEntry entry{};
  entry.present = present;
  entry.kind = kind;
  entry.key = key;
  entry.defaultValue = defaultValue;
  return entry;
}

TEST(PartContext, ResetClearsTheRecordAndFillsThePartsDefaults) {
  PartRecord part = MakePart("KDR1001", 23);
  part.defaultFill = 0x00;
  part.options[0] = Option(1, 100, 1, OPTION_LIST);
  part.options[1] = Option(0, 101, 7);  // skipped, but counted in the index
  part.options[2] = Option(1, 102, 2);
  part.options[3] = Option(-1, 0, 0);

  TargetContext ctx;
  // Each byte starts as 0xA5, so a field that the reset leaves alone shows up as non-zero in the
  // comparison at the end.
  std::memset(&ctx, 0xA5, sizeof ctx);
  ResetContextForPart(ctx, part);

  EXPECT_EQ(ctx.partId, 23);
  EXPECT_STREQ(ctx.partName, "KDR1001");
  EXPECT_EQ(ctx.ispState, 0xFF);
  EXPECT_EQ(ctx.fillUnused, 0);
  EXPECT_EQ(ctx.fillByte, 0x00);
  EXPECT_EQ(ctx.saveChipChecksum, 0);
  EXPECT_EQ(ctx.options[0].key, 100);
  EXPECT_EQ(ctx.options[0].value, 1);
  EXPECT_EQ(ctx.options[0].index, 0);
  EXPECT_EQ(ctx.options[1].key, 102);
  EXPECT_EQ(ctx.options[1].value, 2);
  // The option sits in slot 1 but came from position 2 of the part's table, because the absent one
  // before it is counted.
  EXPECT_EQ(ctx.options[1].index, 2);
  EXPECT_EQ(ctx.options[2].index, -1);
  EXPECT_EQ(ctx.options[2].key, 0);

  // Everything the part does not set is zero: off-line settings, form
  // fields, customer string, code description.
  TargetContext expected{};
  // Copying bytes takes any padding along, which a plain assignment need not do. The fields the
  // part sets are then blanked, and the rest must be zero.
  std::memcpy(&expected, &ctx, sizeof ctx);
  std::memset(&expected.partId, 0, sizeof expected.partId);
  std::memset(expected.partName, 0, sizeof expected.partName);
  std::memset(expected.options, 0, sizeof expected.options);
  expected.ispState = 0;
  expected.fillByte = 0;
  const TargetContext zero{};
  EXPECT_EQ(std::memcmp(&expected, &zero, sizeof zero), 0);
}

TEST(PartContext, NineteenOptionsLeaveTheEndMarkInTheLastSlot) {
  PartRecord part = MakePart("KDR1001", 1);
  for (int i = 0; i < 19; ++i) {
    part.options[i] = Option(1, 200 + i, i);
  }
  part.options[19] = Option(-1, 0, 0);
  TargetContext ctx{};
  ResetContextForPart(ctx, part);
  EXPECT_EQ(ctx.options[18].key, 218);
  EXPECT_EQ(ctx.options[18].index, 18);
  EXPECT_EQ(ctx.options[19].index, -1);
}

TEST(PartContext, TwentyPresentOptionsFillEverySlotWithoutOverrun) {
  PartRecord part = MakePart("KDR1001", 1);
  // With twenty options neither the part nor the context has room for an end mark, so the count
  // alone has to stop the copying.
  for (int i = 0; i < 20; ++i) {
    part.options[i] = Option(1, 300 + i, 1);
  }
  TargetContext ctx{};
  ResetContextForPart(ctx, part);
  EXPECT_EQ(ctx.options[19].key, 319);
  EXPECT_EQ(ctx.options[19].index, 19);
  EXPECT_EQ(ctx.codeImage, 0u);  // the field after the slots is untouched
}

TEST(PartContext, NoOptionsGiveAnImmediateEndMark) {
  TargetContext ctx{};
  ResetContextForPart(ctx, MakePart("KDR1001", 1));
  EXPECT_EQ(ctx.options[0].index, -1);
}

TEST(PartContext, ChipChecksumSupportSetsTheSaveFlag) {
  PartRecord part = MakePart("KDR1001", 1);
  part.chipChecksumSupport = 1;
  TargetContext ctx{};
  ResetContextForPart(ctx, part);
  EXPECT_EQ(ctx.saveChipChecksum, 1);
  EXPECT_TRUE(ChipChecksumSupported(part));
  // Only the value 1 counts as support; another non-zero value does not.
  part.chipChecksumSupport = 2;
  EXPECT_FALSE(ChipChecksumSupported(part));
}

TEST(PartContext, NameWithoutTerminatorIsBoundedByItsField) {
  PartRecord part = MakePart(std::string(32, 'N'), 1);
  // Both bytes are non-zero, so a read that ran past the 32 name bytes would pick up extra
  // characters.
  part.seriesId = 0x4141;  // bytes right after the name must not leak in
  EXPECT_EQ(PartDisplayName(part), std::string(32, 'N'));
  TargetContext ctx{};
  ResetContextForPart(ctx, part);
  // The context's name field keeps room for a terminator, so 31 of the 32 characters remain.
  EXPECT_EQ(std::string(ctx.partName), std::string(31, 'N'));
}

TEST(PartContext, SaveVqpIsWithheldForParts60To71) {
  // Both ends of the range are withheld, so 59 and 72 are the nearest ids allowed.
  const struct {
    int partId;
    bool allowed;
  } cases[] = {{59, true}, {60, false}, {65, false}, {71, false}, {72, true}, {0, true}};
  for (const auto& test : cases) {
    EXPECT_EQ(SaveVqpAllowed(test.partId), test.allowed) << test.partId;
  }
}

}  // namespace
}  // namespace fq::parts
