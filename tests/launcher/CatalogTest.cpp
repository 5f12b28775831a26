/*
 * Writes small catalogues into a temporary folder, loads them and reads the result back. A
 * catalogue is resolved in steps: the tools-line section gives the version and the line names,
 * each line name is a section that lists tools, and each tool name is a section with its details.
 * The tests pin where those lists stop, how values are cut and what makes a load fail. The version
 * list and the name checks work on records alone and need no file.
 */
#include "Catalog.h"

#include <gtest/gtest.h>

#include "TempDir.h"

#include <fstream>
#include <string>

namespace toolharbor {
namespace {

class CatalogTest : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of its statement, so the text is on disk before the
  // load. Each call replaces the file, and the same catalogue object is loaded again, so nothing
  // of an earlier load may remain in it.
  int Load(const std::string& text) {
    std::ofstream(dir_ / "tools_version.ini") << text;
    return loadCatalog(dir_ / "tools_version.ini", catalog_);
  }
  fqtest::TempDir dir_;
  ToolCatalog catalog_;
};

// The first key has spaces around its equals sign, and they must not become part of the key or the
// value.
constexpr char kTool[] =
    "[Writer]\n"
    "Vaveradad_Description = http://h/desc.bmp\n"
    "Vaveradad_Version=2.1.0\n"
    "Vaveradad_URL=http://h/writer.zip\n"
    "Vaveradad_Image=http://h/writer.bmp\n"
    "Vaveradad_ExeName=bin\\writer.exe\n";

TEST_F(CatalogTest, ReadsLinesToolsAndDetailsWithoutRegardToCase) {
  // Line02 stands before Line01 in the text, yet Drives must come first: the number in the key
  // sets the order, not the place in the file.
  ASSERT_EQ(1, Load(std::string("[vaveradad_toolsline]\n version = 3.2 \nLINE02=Motors\n"
                                "Line01=Drives\n[DRIVES]\ntools01=Writer\nTools02=Reader\n"
                                "[motors]\nTools01=Writer\n") +
                    kTool));
  EXPECT_EQ("3.2", catalog_.version());
  ASSERT_EQ(2, catalog_.lineCount());
  EXPECT_EQ("Drives", catalog_.lineName(0));
  EXPECT_EQ("Motors", catalog_.lineName(1));
  ASSERT_EQ(2, catalog_.toolCount(0));
  ASSERT_EQ(1, catalog_.toolCount(1));
  const ToolRecord& w = catalog_.tool(0, 0);
  EXPECT_EQ("Drives", w.line);
  EXPECT_EQ("Writer", w.name);
  EXPECT_EQ("http://h/desc.bmp", w.description);
  EXPECT_EQ("2.1.0", w.version);
  EXPECT_EQ("http://h/writer.zip", w.url);
  EXPECT_EQ("http://h/writer.bmp", w.image);
  EXPECT_EQ("bin\\writer.exe", w.exeName);
  EXPECT_EQ("v2.1.0", versionLabel(w));
  // Same tool name in another line reads the same section.
  EXPECT_EQ("Motors", catalog_.tool(1, 0).line);
  EXPECT_EQ("2.1.0", catalog_.tool(1, 0).version);
  // A tool without a section gets "Fail" in every detail.
  const ToolRecord& r = catalog_.tool(0, 1);
  EXPECT_EQ("Reader", r.name);
  // A missing detail reads as the word Fail, and the version label just puts a v before it.
  for (const std::string* field : {&r.description, &r.version, &r.url, &r.image, &r.exeName}) {
    EXPECT_EQ("Fail", *field);
  }
  EXPECT_EQ("vFail", versionLabel(r));
}

TEST_F(CatalogTest, MissingVersionFails) {
  EXPECT_EQ(0, Load("[Vaveradad_ToolsLine]\nLine01=Drives\n"));
  // Line01 is present, but without a version the load stops and no line is kept.
  EXPECT_EQ(0, catalog_.lineCount());
  EXPECT_EQ(0, Load("[Other]\nVersion=1\n"));
  // A version that spells Fail cannot be told from a missing one and is refused as well.
  EXPECT_EQ(0, Load("[Vaveradad_ToolsLine]\nVersion=Fail\nLine01=Drives\n"));
  EXPECT_EQ(0, loadCatalog(dir_ / "absent.ini", catalog_));
}

TEST_F(CatalogTest, ListsEndAtTheFirstMissingOrFailKey) {
  ASSERT_EQ(1, Load("[Vaveradad_ToolsLine]\nVersion=1\n"));
  EXPECT_EQ(0, catalog_.lineCount());

  // Line03 and Tools03 are missing, so Line04 and Tools04 are never reached, although they are
  // there.
  ASSERT_EQ(1, Load("[Vaveradad_ToolsLine]\nVersion=1\nLine01=A\nLine02=B\nLine04=D\n"
                    "[A]\nTools01=x\nTools02=y\nTools04=z\n"));
  EXPECT_EQ(2, catalog_.lineCount());
  EXPECT_EQ(2, catalog_.toolCount(0));
  EXPECT_EQ(0, catalog_.toolCount(1));  // no section B

  // Only the exact spelling Fail ends a list; fail and FAIL are ordinary names. Line03 stops the
  // lines at two, and Tools03 stops the tools at two.
  ASSERT_EQ(1, Load("[Vaveradad_ToolsLine]\nVersion=1\nLine01=fail\nLine02=FAIL\nLine03=Fail\n"
                    "Line04=D\n[fail]\nTools01=FAIL\nTools02=fail\nTools03=Fail\nTools04=u\n"));
  ASSERT_EQ(2, catalog_.lineCount());
  EXPECT_EQ("fail", catalog_.lineName(0));
  EXPECT_EQ("FAIL", catalog_.lineName(1));
  // Section names compare without case, so both lines read one section.
  ASSERT_EQ(2, catalog_.toolCount(0));
  EXPECT_EQ(2, catalog_.toolCount(1));
  EXPECT_EQ("FAIL", catalog_.tool(0, 0).name);
  EXPECT_EQ("fail", catalog_.tool(0, 1).name);
}

TEST_F(CatalogTest, HoldsNinetyNineLinesOfNinetyNineTools) {
  std::string text = "[Vaveradad_ToolsLine]\nVersion=1\n";
  // This gives Line10 to Line100 and the unpadded Line1 to Line9; the next loop adds the padded
  // Line01 to Line09. All lines share the section L, so one list of tools serves every line.
  for (int n = 1; n <= 100; ++n)
    text += "Line" + std::to_string(n) + "=L\n";
  for (int n = 1; n <= 9; ++n)
    text += "Line0" + std::to_string(n) + "=L\n";
  text += "[L]\n";
  for (int n = 1; n <= 100; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "Tools%02d", n);
    text += std::string(key) + "=T" + std::to_string(n) + "\n";
  }
  ASSERT_EQ(1, Load(text));
  // The hundredth entry is ignored in both lists, so 98 is the last valid index.
  EXPECT_EQ(99, catalog_.lineCount());
  EXPECT_EQ(99, catalog_.toolCount(98));
  EXPECT_EQ("T99", catalog_.tool(98, 98).name);
}

// Counted in UTF-16 units: a Chinese character is one (three bytes), a
// four-byte character two, and a pair is never split.
TEST_F(CatalogTest, CutsValuesAt255Characters) {
  const auto repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
      out += text;
    return out;
  };
  const std::string smile = "\xF0\x9F\x98\x80";
  // The smile takes two units: 127 of them make 254, and another would make 256, so the cut falls
  // one short of the limit. With a leading a, the same 127 fill exactly 255.
  const struct {
    std::string value;
    std::string kept;
  } cases[] = {
      {std::string(254, 'x') + "yz", std::string(254, 'x') + "y"},
      {repeat("芯", 300), repeat("芯", 255)},
      {repeat(smile, 200), repeat(smile, 127)},
      {"a" + repeat(smile, 200), "a" + repeat(smile, 127)},
      {repeat("芯", 255), repeat("芯", 255)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(1, Load("[Vaveradad_ToolsLine]\nVersion=" + c.value + "\nLine01=" + c.value + "\n[" +
                      c.kept + "]\nTools01=T\n"));
    EXPECT_EQ(catalog_.version(), c.kept);
    // The cut name is the section that is looked up next.
    ASSERT_EQ(catalog_.lineCount(), 1);
    EXPECT_EQ(catalog_.lineName(0), c.kept);
    EXPECT_EQ(catalog_.toolCount(0), 1);
  }
}

TEST(VersionList, AppendsTheNewEntryOnlyWithoutAnExactMatch) {
  ToolRecord tool;
  tool.version = "1.1";
  EXPECT_EQ((std::vector<std::string>{"v1.0", "v1.1"}), buildVersionList({"v1.0", "v1.1"}, tool));
  tool.version = "2.0";
  EXPECT_EQ((std::vector<std::string>{"v2.0 (New)"}), buildVersionList({}, tool));
  // The comparison respects case, so V2.0 does not count as v2.0 and the new entry is added.
  EXPECT_EQ((std::vector<std::string>{"V2.0", "v2.0 (New)"}), buildVersionList({"V2.0"}, tool));
  EXPECT_EQ("v2.0", versionFolderOf("v2.0 (New)"));
  EXPECT_EQ("v2.0", versionFolderOf("v2.0"));
}

TEST(Usable, RefusesNamesThatLeaveTheirFolder) {
  struct Case {
    const char* line;
    const char* name;
    const char* exe;
    bool usable;
  };
  // Two dots are refused only as a whole path part, after either kind of slash, so a..b passes.
  // The program may lie in a subfolder, but line and tool names may hold no separator at all.
  const Case cases[] = {
      {"Drives", "Writer", "writer.exe", true},
      {"Drives", "Writer", "bin\\writer.exe", true},
      {"Drives", "Writer", "bin/../../x.exe", false},
      {"Drives", "Writer", "..\\other.exe", false},
      {"Drives", "Writer", "bin\\..", false},
      {"Drives", "Writer", "a..b\\w.exe", true},
      {"Drives", "Writer", "C:x", false},
      {"Drives", "Writer", "/abs", false},
      {"Drives", "Writer", "\\abs", false},
      {"Drives", "..", "w.exe", false},
      {"Drives", ".", "w.exe", false},
      {"Drives", "Alpha/Beta", "w.exe", false},
      {"Drives", "Alpha\\Beta", "w.exe", false},
      {"Drives", "A:B", "w.exe", false},
      {"..", "Writer", "w.exe", false},
      {"Dr/ives", "Writer", "w.exe", false},
  };
  for (const Case& c : cases) {
    ToolRecord tool{c.line, c.name, "", "1", "", "", c.exe};
    EXPECT_EQ(c.usable, isUsable(tool)) << c.line << " | " << c.name << " | " << c.exe;
  }
  // The explicit length of 4 keeps the zero byte and the x behind it. As a C string the name would
  // end at the two dots.
  ToolRecord withNul{"Drives", std::string("..\0x", 4), "", "1", "", "", "w.exe"};
  EXPECT_FALSE(isUsable(withNul));
}

}  // namespace
}  // namespace toolharbor
