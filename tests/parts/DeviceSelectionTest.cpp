/*
 * Steps through the type, series and part lists by position, as a user would, and checks what each
 * choice leaves selected. A run sets the catalogue, then the remembered name if there is one, and
 * then calls Start, which works down from type to series to part. Selecting a part fills the
 * target context and calls the hook, so the tests compare the lists, the context and the names the
 * hook recorded. The catalogue stays alive, and nothing is added to it, while the selection uses
 * its records.
 */
#include "CatalogueFixture.h"
#include "DeviceSelection.h"
#include "PartContext.h"
#include "TextTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace fq::parts {
namespace {

using partstest::Catalogue;
using partstest::MakePart;

// Copies the shown texts in list order, so one comparison checks the content, the order and the
// number of items.
std::vector<std::string> Texts(const ChoiceList& list) {
  std::vector<std::string> texts;
  for (const auto& item : list.Items()) {
    texts.push_back(item.text);
  }
  return texts;
}

// ctx comes before selection because members are built in declaration order and selection is built
// on ctx. The hook captures this, so a Cascade has to stay where it was built: a copy's hook would
// still write to the first object's list.
struct Cascade {
  TargetContext ctx{};
  DeviceSelection selection{ctx};
  std::vector<std::string> selected;  // names seen by the part-selected hook
  Cascade() {
    // Set before any Start, so the selection Start makes by itself is recorded too.
    selection.SetPartSelectedHook(
        [this](const PartRecord& part) { selected.push_back(PartDisplayName(part)); });
  }
};

// Three parts in series 14, which MakePart gives by default, and one in series 7, which the
// shipped tables do not offer. It is returned by value, so a test can add parts of its own.
Catalogue KdrCatalogue() {
  Catalogue catalogue;
  catalogue.Add(MakePart("KDR1001", 10))
      .Add(MakePart("KDR2002", 20))
      .Add(MakePart("KDR3003", 30))
      .Add(MakePart("OTHER9", 90, 7));
  return catalogue;
}

TEST(DeviceSelection, ShippedTablesOfferOneDisabledTypeAndTwoSeries) {
  Catalogue catalogue = KdrCatalogue();
  Cascade c;
  c.selection.SetCatalogue(catalogue.Data());
  c.selection.Start();

  EXPECT_EQ(Texts(c.selection.Types()), std::vector<std::string>{"Cortex-M0"});
  EXPECT_FALSE(c.selection.Types().Enabled());
  // The item's data is the type's number, not its position. Series rows name their type by the
  // same number.
  EXPECT_EQ(c.selection.Types().SelectedData(), 2);
  EXPECT_EQ(Texts(c.selection.Series()),
            (std::vector<std::string>{"KDR Series", "Cortex-M0 (other makers)"}));
  EXPECT_EQ(c.selection.Series().Selected(), 0);
  // Parts of other series are not offered.
  EXPECT_EQ(Texts(c.selection.Parts()),
            (std::vector<std::string>{"KDR1001", "KDR2002", "KDR3003"}));
  EXPECT_EQ(c.selection.Parts().Selected(), 0);
  ASSERT_NE(c.selection.CurrentPart(), nullptr);
  EXPECT_EQ(c.selection.CurrentPart()->partId, 10);
  EXPECT_EQ(c.selection.RememberedPart(), "KDR1001");
  // Filling three lists ends in one part selection, so the hook runs once.
  EXPECT_EQ(c.selected, std::vector<std::string>{"KDR1001"});
  EXPECT_EQ(c.ctx.partId, 10);
}

// Parts of other makers (series 15, ids from 1000) are reached through
// their own series, named in the current language; a language switch
// renames the list without selecting anything again.
TEST(DeviceSelection, OtherMakersSeriesInBothLanguages) {
  Catalogue catalogue = KdrCatalogue();
  catalogue.Add(MakePart("nRF51822-256K", 1000, 15)).Add(MakePart("STM32F030x6", 1001, 15));
  Cascade c;
  c.selection.SetCatalogue(catalogue.Data());
  c.selection.Start();
  // The argument is a position in the shown list, not a series number: position 1 is series 15
  // here.
  c.selection.ChooseSeries(1);
  EXPECT_EQ(Texts(c.selection.Parts()), (std::vector<std::string>{"nRF51822-256K", "STM32F030x6"}));
  c.selection.ChoosePart(1);
  ASSERT_EQ(c.selection.CurrentPart()->partId, 1001);
  // Start, ChooseSeries and ChoosePart have already called the hook, so the later check compares
  // with this count and not with a fixed number.
  const std::size_t selections = c.selected.size();

  fq::texts::SetLanguageIndex(fq::texts::kChinese);
  c.selection.RetitleSeries();
  EXPECT_EQ(Texts(c.selection.Series()),
            (std::vector<std::string>{"KDR Series", "Cortex-M0 (其他厂商)"}));
  EXPECT_EQ(c.selection.Series().Selected(), 1);
  EXPECT_EQ(c.selection.Parts().Selected(), 1);
  EXPECT_EQ(c.selection.CurrentPart()->partId, 1001);
  EXPECT_EQ(c.selected.size(), selections);
  const auto listed = c.selection.ListedParts();
  // Three parts of series 14 and two of series 15. OTHER9 is left out because its series is not
  // offered, which puts the first part of series 15 at index 3.
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[3].name, "nRF51822-256K");
  EXPECT_EQ(listed[3].series, "Cortex-M0 (其他厂商)");
  EXPECT_EQ(listed[0].series, "KDR Series");

  // The language is shared by the whole test program, and other tests expect the English series
  // name.
  fq::texts::SetLanguageIndex(fq::texts::kEnglish);
  c.selection.RetitleSeries();
  EXPECT_EQ(Texts(c.selection.Series())[1], "Cortex-M0 (other makers)");
  EXPECT_EQ(c.selection.ListedParts()[3].series, "Cortex-M0 (other makers)");
}

TEST(DeviceSelection, RememberedPartMatchesOnlyWithExactLetterCase) {
  struct Case {
    const char* remembered;
    int expectedPartId;
  };
  // A trailing space is enough to miss, and every miss ends at id 10, the first part of the first
  // series.
  const Case cases[] = {
      {"KDR3003", 30},  {"kdr3003", 10},  // letter case differs: first part of the first series
      {"KDR3003 ", 10}, {"", 10},        {"NOPE", 10},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.remembered);
    Catalogue catalogue = KdrCatalogue();
    Cascade c;
    c.selection.SetCatalogue(catalogue.Data());
    c.selection.SetRememberedPart(test.remembered);
    c.selection.Start();
    ASSERT_NE(c.selection.CurrentPart(), nullptr);
    EXPECT_EQ(c.selection.CurrentPart()->partId, test.expectedPartId);
    EXPECT_EQ(c.ctx.partId, test.expectedPartId);
    // A part item carries the part's id as its data, so the list, the current part and the context
    // can be compared directly.
    EXPECT_EQ(c.selection.Parts().SelectedData(), test.expectedPartId);
  }
}

TEST(DeviceSelection, RememberedUnlistedPartFallsBackToFirstPartOfItsSeries) {
  Catalogue catalogue = KdrCatalogue();
  // The last argument sets listed to 0: the record is in the catalogue, but the part list leaves
  // it out.
  catalogue.Add(MakePart("HIDDEN5", 55, 14, 0));
  Cascade c;
  c.selection.SetCatalogue(catalogue.Data());
  c.selection.SetRememberedPart("HIDDEN5");
  c.selection.Start();

  EXPECT_EQ(c.selection.Series().SelectedData(), 14);
  EXPECT_EQ(Texts(c.selection.Parts()),
            (std::vector<std::string>{"KDR1001", "KDR2002", "KDR3003"}));
  ASSERT_NE(c.selection.CurrentPart(), nullptr);
  EXPECT_EQ(c.selection.CurrentPart()->partId, 10);
  // The remembered name follows the part really selected, so the name that could not be selected
  // is replaced.
  EXPECT_EQ(c.selection.RememberedPart(), "KDR1001");
}

// OTHER9 is a listed part, but no row of the shipped tables offers series 7, so its name cannot
// lead to a selection.
TEST(DeviceSelection, RememberedPartOfAnUnofferedSeriesFallsBackToFirstSeries) {
  Catalogue catalogue = KdrCatalogue();
  Cascade c;
  c.selection.SetCatalogue(catalogue.Data());
  c.selection.SetRememberedPart("OTHER9");
  c.selection.Start();
  ASSERT_NE(c.selection.CurrentPart(), nullptr);
  EXPECT_EQ(c.selection.CurrentPart()->partId, 10);
}

TEST(DeviceSelection, EmptyOrMissingCatalogueSelectsNothing) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    Catalogue catalogue;
    Cascade c;
    // An empty catalogue still has its end record, while a missing one is a null pointer. Both
    // have to end the same way.
    c.selection.SetCatalogue(missing ? nullptr : catalogue.Data());
    c.selection.SetRememberedPart("KDR1001");
    c.selection.Start();
    // The series come from the tables and not from the catalogue, so they are offered even when
    // there are no parts.
    EXPECT_EQ(Texts(c.selection.Series()),
              (std::vector<std::string>{"KDR Series", "Cortex-M0 (other makers)"}));
    EXPECT_TRUE(c.selection.Parts().Empty());
    EXPECT_EQ(c.selection.CurrentPart(), nullptr);
    EXPECT_TRUE(c.selected.empty());
    EXPECT_EQ(c.ctx.partId, 0);
  }
}

TEST(DeviceSelection, SeriesWithoutListedPartsKeepsThePreviousPart) {
  // In both tables a first field of -1 ends the rows. A series row with 0 there, such as "Hidden",
  // is skipped.
  const McuTypeRow types[] = {{1, 2, "Cortex-M0"}, {-1, 0, ""}};
  const SeriesRow series[] = {
      {1, 14, 2, "KDR Series"}, {1, 15, 2, "Empty Series"}, {0, 16, 2, "Hidden"}, {-1, 0, 0, ""}};
  Catalogue catalogue = KdrCatalogue();
  // Listed is 2 here, and the part is still not offered: being nonzero is not enough.
  catalogue.Add(MakePart("UNLISTED", 77, 15, 2));
  TargetContext ctx{};
  DeviceSelection selection(ctx, types, series);
  selection.SetCatalogue(catalogue.Data());
  selection.Start();
  EXPECT_EQ(Texts(selection.Series()), (std::vector<std::string>{"KDR Series", "Empty Series"}));

  selection.ChoosePart(2);
  ASSERT_EQ(selection.CurrentPart()->partId, 30);
  selection.ChooseSeries(1);
  EXPECT_TRUE(selection.Parts().Empty());
  // The part list is empty now, yet part 30 stays current and in the context. Code that needs the
  // part has to ask CurrentPart and not the list.
  EXPECT_EQ(selection.CurrentPart()->partId, 30);
  EXPECT_EQ(ctx.partId, 30);

  selection.ChooseSeries(0);
  // Coming back to the series selects its first part, 10, not part 30 that was current until now.
  EXPECT_EQ(selection.CurrentPart()->partId, 10);
}

TEST(DeviceSelection, TypeWithoutSeriesLeavesSeriesAndPartsAlone) {
  // No series row names type 9, so choosing it empties the series list, but no part is selected in
  // place of part 10.
  const McuTypeRow types[] = {{1, 2, "Cortex-M0"}, {1, 9, "Lonely"}, {-1, 0, ""}};
  Catalogue catalogue = KdrCatalogue();
  TargetContext ctx{};
  DeviceSelection selection(ctx, types, SeriesTable);
  selection.SetCatalogue(catalogue.Data());
  selection.Start();
  EXPECT_TRUE(selection.Types().Enabled());
  selection.ChooseType(1);
  EXPECT_TRUE(selection.Series().Empty());
  EXPECT_EQ(selection.CurrentPart()->partId, 10);
}

TEST(DeviceSelection, SelectingThePartAgainStartsItsWorkAfresh) {
  Catalogue catalogue = KdrCatalogue();
  Cascade c;
  c.selection.SetCatalogue(catalogue.Data());
  c.selection.Start();
  // Marks left in the context as work on the part would leave them. They show below whether it was
  // reset.
  c.ctx.codeSize = 100;
  c.ctx.options[0].value = 42;
  std::strcpy(c.ctx.formTo, "someone");

  // Series 0 is already selected. Choosing it again still runs the part selection, so the hook has
  // been called twice: once by Start and once here.
  c.selection.ChooseSeries(0);
  EXPECT_EQ(c.selected.size(), 2u);
  EXPECT_EQ(c.ctx.codeSize, 0u);
  EXPECT_EQ(c.ctx.formTo[0], 0);
  EXPECT_EQ(c.ctx.partId, 10);
}

TEST(DeviceSelection, SelectPartWithoutSelectionChangesNothing) {
  Catalogue catalogue = KdrCatalogue();
  Cascade c;
  c.selection.SetCatalogue(catalogue.Data());
  c.selection.Start();
  c.selection.ChoosePart(1);
  // Set after ChoosePart(1), because selecting a part clears the code size.
  c.ctx.codeSize = 5;
  // Position -1 means no selection. The context is not reset and the hook is not called, so its
  // count stays at two, from Start and ChoosePart(1).
  c.selection.ChoosePart(-1);
  EXPECT_EQ(c.selection.CurrentPart()->partId, 20);
  EXPECT_EQ(c.ctx.codeSize, 5u);
  EXPECT_EQ(c.selected.size(), 2u);
}

}  // namespace
}  // namespace fq::parts
