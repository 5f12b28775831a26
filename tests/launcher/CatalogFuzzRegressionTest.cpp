#include "Catalog.h"

#include <gtest/gtest.h>

#include "TempDir.h"

#include <fstream>

namespace toolharbor {
namespace {

// An empty line or tool name would put the tool's version folders into the
// line's folder, or the line's tools straight into Tools, beside other tools.
TEST(CatalogFuzzRegression, EmptyLineOrToolNameIsNotUsable) {
  EXPECT_FALSE(isUsable(ToolRecord{"Drives", "", "", "1", "", "", "w.exe"}));
  EXPECT_FALSE(isUsable(ToolRecord{"", "Writer", "", "1", "", "", "w.exe"}));
  EXPECT_TRUE(isUsable(ToolRecord{"Drives", "Writer", "", "1", "", "", "w.exe"}));

  // As a catalogue gives it: "Tools01=" reads as an empty name, which is a
  // tool of the line all the same.
  fqtest::TempDir dir;
  std::ofstream(dir / "tools_version.ini")
      << "[Vaveradad_ToolsLine]\nVersion=\nLine01=L01\n[L01]\nTools01=";
  ToolCatalog catalog;
  ASSERT_EQ(1, loadCatalog(dir / "tools_version.ini", catalog));
  ASSERT_EQ(1, catalog.lineCount());
  ASSERT_EQ(1, catalog.toolCount(0));
  EXPECT_EQ("", catalog.tool(0, 0).name);
  EXPECT_FALSE(isUsable(catalog.tool(0, 0)));
}

}  // namespace
}  // namespace toolharbor
