/*
 * Checks the launcher's text and selection helpers with small tables: which list entry stays
 * selected after a reload, how the age of a saved catalogue is worded, and which entry belongs to
 * a folder. Both lookups return an index into the list, with -1 for none.
 */
#include "LauncherFlow.h"

#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace toolharbor::app {
namespace {

TEST(KeepSelectionTest, PrefersSameEntryThenSameTextThenFirst) {
  const std::vector<std::string> entries = {"v1.0", "v1.1", "v1.0", "v2.0 (New)"};
  struct Case {
    std::string previous;
    int previousIndex;
    int expected;
  };
  const Case cases[] = {
      {"v1.0", 2, 2},        // same index still shows the same text
      {"v1.1", 0, 1},        // moved: found by its text
      {"v2.0 (New)", 3, 3},  //
      {"v0.9", 1, 0},        // gone: the first entry
      {"", -1, 0},           // nothing was selected
      {"v1.0", 17, 0},       // index beyond the list, text found first at 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keepSelection(entries, c.previous, c.previousIndex), c.expected)
        << c.previous << " at " << c.previousIndex;
  }
  // An empty list has no first entry to fall back on, so the result is -1 instead of 0.
  EXPECT_EQ(keepSelection({}, "v1.0", 0), -1);
}

TEST(CatalogFallbackTest, NamesTheCopysLocalModificationTime) {
  struct Case {
    const char* zone;
    std::time_t modified;
    const char* date;
  };
  // POSIX zone strings count hours west of UTC, so "CST-8" lies eight hours east: 22:13 becomes
  // 06:13 on the next day.
  const Case cases[] = {
      {"UTC", 0, "1970-01-01 00:00"},
      {"UTC", 1700000000, "2023-11-14 22:13"},
      {"CST-8", 1700000000, "2023-11-15 06:13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const fqtest::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(toolharbor::app::catalogFallbackText(c.modified),
              std::string("Catalogue could not be downloaded; showing the copy from ") + c.date);
  }
}

TEST(EntryOfFolderTest, FindsTheEntryWhateverItsMark) {
  const std::vector<std::string> entries = {"v1.0", "v1.1 (unsigned)", "v2.0 (New)"};
  struct Case {
    const char* folder;
    int expected;
  };
  // The marks " (unsigned)" and " (New)" are ignored in the comparison. An empty folder name
  // matches nothing.
  const Case cases[] = {{"v1.0", 0}, {"v1.1", 1}, {"v2.0", 2}, {"v3.0", -1}, {"", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(toolharbor::app::entryOfFolder(entries, c.folder), c.expected) << c.folder;
  }
}

}  // namespace
}  // namespace toolharbor::app
