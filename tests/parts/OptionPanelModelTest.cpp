/*
 * Sets up the option panel for parts made by a builder, then acts as the user does and compares
 * the lists and check boxes with the option slots of the context. A part selection first puts the
 * part's defaults in the slots and then builds the controls from them; after that, a choice or
 * click writes back to the slot its control is linked to. The ISP list also acts on others: its
 * size limits the IAP sizes, and it can switch the boot option.
 */
#include "OptionPanelModel.h"

#include "CodePage.h"
#include "OptionPartBuilder.h"
#include "PartContext.h"
#include "TextTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace fq::parts {
namespace {

using optionstest::PartBuilder;

// The numbers of both memory lists are hexadecimal without a prefix, so "1K,400" means 0x400, or
// 1024 bytes.
constexpr const char* kIspChoices = "0K,0|1K,400|2K,800";
constexpr const char* kIapChoices = "0K,0|1K,400|2K,800|4K,1000";

// "L5" and the like, appended rather than concatenated: GCC 12 at -O3 misreads
// `"L" + std::to_string(i)` inside a loop as an overlapping copy (-Wrestrict).
std::string Numbered(const char* prefix, int number) {
  std::string name(prefix);
  name += std::to_string(number);
  return name;
}

class OptionPanel : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a test that switches to Chinese cannot change the texts
  // later tests see.
  void TearDown() override { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }

  // What a part selection does: the slots take the part's defaults, then the
  // panel is set up from them.
  void Select(const PartRecord& part) {
    // The order matters: the panel picks its selected items from the slot values, so these have to
    // be the new part's before it is set up.
    ResetContextForPart(ctx, part);
    model.SetUpForPart(part);
  }

  std::vector<std::string> Texts(int list) const {
    std::vector<std::string> texts;
    for (const ChoiceItem& item : model.List(list).list.Items())
      texts.push_back(item.text);
    return texts;
  }
  int Selected(int list) const { return model.List(list).list.Selected(); }
  // Goes through slotIndex because a list's position need not be its slot. An unused list has -1
  // there, so call this only for a list in use.
  std::int32_t SlotValue(int list) const { return ctx.options[model.List(list).slotIndex].value; }

  TargetContext ctx{};
  OptionPanelModel model{ctx};
};

TEST_F(OptionPanel, IapSizesStopAtTheRoomTheIspMemoryLeaves) {
  // The ISP and IAP memory share these 4096 bytes. The IAP list ends with the first size that
  // reaches what the ISP choice leaves, so with 0K chosen 4K is still offered.
  PartBuilder builder(4096);
  builder.Isp(kIspChoices).Iap(kIapChoices);
  Select(builder.Build());

  EXPECT_EQ(model.List(0).caption, "ISP-memory");
  EXPECT_EQ(model.List(1).caption, "IAP-memory");
  EXPECT_TRUE(model.InsertIspEnabled());
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"0K", "1K", "2K", "4K"}));

  model.OnListSelection(0, 2);  // 2K leaves 0x800 bytes
  EXPECT_EQ(ctx.options[0].value, 0x800);
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"0K", "1K", "2K"}));

  model.OnListSelection(0, 1);  // 1K leaves 0xC00: 4K is the first size that reaches it
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"0K", "1K", "2K", "4K"}));

  model.OnListSelection(0, 0);
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"0K", "1K", "2K", "4K"}));
  EXPECT_EQ(ctx.options[0].value, 0);
}

TEST_F(OptionPanel, IapListKeepsItsPositionOrFallsBackToTheLastItem) {
  PartBuilder builder(4096);
  builder.Isp(kIspChoices).Iap(kIapChoices);
  Select(builder.Build());

  model.OnListSelection(1, 1);
  // The IAP list shrinks to three items, but position 1 still exists, so the choice of 1K stays.
  model.OnListSelection(0, 2);
  EXPECT_EQ(Selected(1), 1);
  EXPECT_EQ(SlotValue(1), 0x400);

  model.OnListSelection(0, 0);
  model.OnListSelection(1, 3);
  EXPECT_EQ(SlotValue(1), 0x1000);
  // Position 3 is gone once the list ends at 2K. The selection moves to the last item and the slot
  // follows, from 0x1000 to 0x800, so the slot does not keep a size the list no longer offers.
  model.OnListSelection(0, 2);
  EXPECT_EQ(Selected(1), 2);
  EXPECT_EQ(SlotValue(1), 0x800);
}

TEST_F(OptionPanel, SlotValuesPickTheShownItems) {
  PartBuilder builder(4096);
  // The defaults are values, not positions: 0x400 selects item 1 of the ISP list and 0x800 item 2
  // of the IAP list.
  builder.Isp(kIspChoices, 0x400).Iap(kIapChoices, 0x800).List("LVR", "2.0V,0|2.7V,1|3.8V,2", 2, 7);
  Select(builder.Build());
  EXPECT_EQ(Selected(0), 1);
  EXPECT_EQ(Selected(1), 2);
  EXPECT_EQ(Selected(2), 2);
  EXPECT_TRUE(model.List(2).list.Enabled());

  // A project load overwrites the slots; values no item carries leave the
  // list without a selection.
  ctx.options[0].value = 0x800;
  ctx.options[1].value = 0x1234;
  ctx.options[2].value = 0;
  // The IAP items depend on the ISP size, so they are filled again before the slot values are
  // looked up among them.
  model.FillList1();
  model.ShowSlotValues();
  EXPECT_EQ(Selected(0), 2);
  EXPECT_EQ(Selected(1), -1);
  EXPECT_EQ(Selected(2), 0);
}

TEST_F(OptionPanel, OtherListsReadTheirNumbersWithAutomaticBase) {
  PartBuilder builder;
  builder.List("CLK", "Hex,0x10|Octal,010|Decimal,10", 10, 5);
  // The default 10 matches only "Decimal", since the octal item is 8 and the hexadecimal one 16.
  // Without ISP and IAP memory, the first other option takes list 0.
  Select(builder.Build());
  const auto& items = model.List(0).list.Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].data, 16);
  EXPECT_EQ(items[1].data, 8);
  EXPECT_EQ(items[2].data, 10);
  EXPECT_EQ(Selected(0), 2);
  EXPECT_FALSE(model.InsertIspEnabled());
}

TEST_F(OptionPanel, AnIspSizeOtherThanTheFirstSwitchesTheBootOptionToBootFlash) {
  struct Case {
    const char* bootChoices;
    int expectedPosition;  // the search starts at the second item and wraps
    std::int32_t expectedValue;
  };
  // In the first row the search starts at APROM and meets "BOOT FLASH" at position 2 before it
  // could wrap to item 0. In the second it finds nothing after APROM and wraps to position 0.
  // Letter case does not matter.
  const Case cases[] = {
      {"Boot Flash 0,3|APROM,0|BOOT FLASH,1", 2, 1},
      {"Boot Flash,1|APROM,0", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bootChoices);
    PartBuilder builder(4096);
    builder.Isp(kIspChoices).Iap(kIapChoices).List("boot_ms", c.bootChoices, 0, 9);
    Select(builder.Build());
    // The default 0 is APROM, at position 1 in both rows, so a switch to boot flash shows as a
    // change.
    ASSERT_EQ(Selected(2), 1);

    model.OnListSelection(0, 0);  // the first ISP size leaves the boot option alone
    EXPECT_EQ(Selected(2), 1);
    EXPECT_EQ(SlotValue(2), 0);

    for (int isp : {1, 2}) {
      // Puts APROM back first. Otherwise the second round would start on boot flash and prove
      // nothing.
      model.OnListSelection(2, 1);
      model.OnListSelection(0, isp);
      EXPECT_EQ(Selected(2), c.expectedPosition);
      EXPECT_EQ(SlotValue(2), c.expectedValue);
    }
  }
}

TEST_F(OptionPanel, BootOptionWithoutABootFlashChoiceKeepsItsValue) {
  PartBuilder builder(4096);
  // Without IAP memory the boot option takes list 1. Its value 2 is "LDROM" at position 1, and no
  // choice here names boot flash.
  builder.Isp(kIspChoices).List("BOOT_MS", "APROM,0|LDROM,2", 2, 9);
  Select(builder.Build());
  model.OnListSelection(0, 1);
  EXPECT_EQ(Selected(1), 1);
  EXPECT_EQ(SlotValue(1), 2);
}

TEST_F(OptionPanel, PartWithoutListOptionsEmptiesAndDisablesEveryList) {
  PartBuilder listed(4096);
  // Four lists are in use before the next part is selected, so anything left over from this part
  // would show.
  listed.Isp(kIspChoices).Iap(kIapChoices).List("LVR", "A,0|B,1", 0, 7).List("WDT", "A,0", 0, 8);
  Select(listed.Build());

  PartBuilder plain;
  // A check option and an absent list option: neither may take a list, and the absent ISP entry
  // must not enable the ISP insertion.
  plain.Check("CBS", 1, 20).Absent(OPTION_LIST, "ISP-memory", 21);
  Select(plain.Build());
  for (int i = 0; i < kOptionListCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(model.List(i).caption, "");
    EXPECT_TRUE(model.List(i).list.Empty());
    EXPECT_FALSE(model.List(i).list.Enabled());
    EXPECT_EQ(model.List(i).optionKey, 0);
    EXPECT_EQ(model.List(i).slotIndex, -1);
  }
  EXPECT_FALSE(model.InsertIspEnabled());
  EXPECT_EQ(model.Check(0).caption, "CBS");
  EXPECT_TRUE(model.Check(0).checked);
}

TEST_F(OptionPanel, CheckOptionWithDefaultTwoStartsUncheckedUntilClicked) {
  PartBuilder builder;
  builder.Check("LOCK", 2, 30);
  Select(builder.Build());
  EXPECT_TRUE(model.Check(0).enabled);
  EXPECT_FALSE(model.Check(0).checked);
  // A default of 2 is neither on nor off. The box shows it as unchecked, but the slot keeps the 2
  // until a click writes 1 or 0.
  EXPECT_EQ(ctx.options[0].value, 2);

  model.OnCheckClick(0, true);
  EXPECT_EQ(ctx.options[0].value, 1);
  model.OnCheckClick(0, false);
  EXPECT_EQ(ctx.options[0].value, 0);
}

TEST_F(OptionPanel, CheckBoxesLinkToTheirSlotsAfterTheListOptions) {
  PartBuilder builder;
  builder.List("LVR", "A,0|B,1", 1, 10)
      .List("WDT", "A,0|B,1", 0, 11)
      .Check("CBS", 0, 20)
      .Check("LOCK", 1, 21)
      .Check("DFEN", 1, 22);
  Select(builder.Build());
  // The two lists use slots 0 and 1, so box 0 writes to slot 2 and box 2 to slot 4.
  EXPECT_EQ(model.Check(0).slotIndex, 2);
  EXPECT_EQ(model.Check(2).slotIndex, 4);
  EXPECT_FALSE(model.Check(3).enabled);
  EXPECT_EQ(model.Check(3).slotIndex, -1);

  TargetContext before;
  // Copies the bytes, padding included, because memcmp compares the padding as well and a plain
  // assignment need not copy it.
  std::memcpy(&before, &ctx, sizeof ctx);
  model.OnCheckClick(0, true);
  EXPECT_EQ(ctx.options[2].value, 1);
  // The copy gets the one change that is expected, so equal bytes prove that the click wrote
  // nothing else.
  before.options[2].value = 1;
  EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);

  // A click on an unused box changes no slot.
  model.OnCheckClick(5, true);
  EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
}

TEST_F(OptionPanel, TooltipFollowsTheLanguageAndKeepsTheCheckState) {
  PartBuilder builder;
  // The English text comes before the bar and the Chinese one after it, in GBK. The model gives it
  // back as UTF-8.
  builder.Check("WDT", 0, 40, "Watchdog timer|" + platform::Utf8ToGbk("看门狗定时器"));
  Select(builder.Build());
  EXPECT_EQ(model.Check(0).tooltip, "Watchdog timer");
  model.OnCheckClick(0, true);

  fq::texts::SetLanguageIndex(fq::texts::kChinese);
  // Building the boxes again reads the check state from the slot, which holds 1 since the click,
  // and not from the part's default 0.
  model.SetUpCheckBoxes();
  EXPECT_EQ(model.Check(0).tooltip, "看门狗定时器");
  EXPECT_EQ(model.Check(0).caption, "WDT");
  EXPECT_TRUE(model.Check(0).checked);
  EXPECT_EQ(ctx.options[0].value, 1);
}

TEST_F(OptionPanel, OptionsBeyondTheControlsKeepTheirSlotsAndDefaults) {
  PartBuilder lists;
  // One option more than there are lists: L5 gets the last list, and L6 exists only as a slot.
  for (int i = 0; i < 7; ++i)
    lists.List(Numbered("L", i), "A,0|B,1|C,2", 2, 100 + i);
  Select(lists.Build());
  EXPECT_EQ(model.List(5).caption, "L5");
  for (int i = 0; i < kOptionListCount; ++i)
    model.OnListSelection(i, 0);
  EXPECT_EQ(ctx.options[5].value, 0);
  EXPECT_EQ(ctx.options[6].key, 106);
  // No control reaches slot 6, so it still has its default 2 after every list was set to its first
  // item.
  EXPECT_EQ(ctx.options[6].value, 2);

  PartBuilder checks;
  // Two options more than there are boxes. Clicking every box off clears slot 13 and leaves slots
  // 14 and 15 at their default 1.
  for (int i = 0; i < 16; ++i)
    checks.Check(Numbered("C", i), 1, 200 + i);
  Select(checks.Build());
  EXPECT_EQ(model.Check(13).caption, "C13");
  for (int i = 0; i < kOptionCheckCount; ++i)
    model.OnCheckClick(i, false);
  EXPECT_EQ(ctx.options[13].value, 0);
  EXPECT_EQ(ctx.options[14].value, 1);
  EXPECT_EQ(ctx.options[15].value, 1);
}

TEST_F(OptionPanel, IapWithoutIspKeepsListOneAndPlacesOtherListsAfterIt) {
  PartBuilder builder(4096);
  builder.Iap(kIapChoices, 0x400).List("LVR", "A,0|B,1", 1, 7);
  Select(builder.Build());
  EXPECT_EQ(model.List(0).caption, "");
  EXPECT_FALSE(model.List(0).list.Enabled());
  // Without ISP memory nothing is taken from the 4096 bytes, so all four sizes are offered. List 0
  // stays empty, and LVR goes to list 2.
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"0K", "1K", "2K", "4K"}));
  EXPECT_EQ(Selected(1), 1);
  EXPECT_EQ(model.List(2).caption, "LVR");
  EXPECT_EQ(Selected(2), 1);
  EXPECT_FALSE(model.InsertIspEnabled());
}

TEST_F(OptionPanel, IspWithoutIapKeepsTheOtherListInSlotOneOnIspChanges) {
  PartBuilder builder(4096);
  builder.Isp(kIspChoices).List("LVR", "A,0|B,1", 1, 7);
  Select(builder.Build());
  ASSERT_EQ(model.List(1).caption, "LVR");

  // An ISP change normally fills list 1 again with IAP sizes. Here LVR is in that list, so its
  // items and value have to stay.
  model.OnListSelection(0, 1);
  EXPECT_EQ(model.List(1).caption, "LVR");
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Selected(1), 1);
  EXPECT_EQ(SlotValue(1), 1);
}

TEST_F(OptionPanel, SmallestIspMemoryThatHoldsTheCodeIsSelected) {
  PartBuilder builder(4096);
  builder.Isp(kIspChoices).Iap(kIapChoices);
  Select(builder.Build());
  EXPECT_EQ(model.LargestIspMemory(), 0x800u);

  // 1000 bytes fit in 0x400, which is 1024, while 1028 bytes need the next size, 0x800.
  EXPECT_TRUE(model.SelectIspMemoryFor(1000));
  EXPECT_EQ(model.SelectedIspMemory(), 0x400u);
  EXPECT_EQ(ctx.options[0].value, 0x400);
  EXPECT_TRUE(model.SelectIspMemoryFor(1028));
  EXPECT_EQ(model.SelectedIspMemory(), 0x800u);
  // Selecting by code size limits the IAP list just as a choice by hand does: 4096 less 2048
  // leaves 0x800, so 4K is dropped.
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"0K", "1K", "2K"}));

  // One byte more than the largest size: the call returns false and the earlier selection stays.
  EXPECT_FALSE(model.SelectIspMemoryFor(0x801));
  EXPECT_EQ(model.SelectedIspMemory(), 0x800u);
}

}  // namespace
}  // namespace fq::parts
