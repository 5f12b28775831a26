#include "LauncherFlow.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(keepSelection({}, "v1.0", 0), -1);
}

}  // namespace
}  // namespace toolharbor::app
