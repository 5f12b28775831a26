/*
 * Checks the path helpers, nearly all of them plain string operations, and the lookups that
 * describe the running test program. The local helpers split at '/' alone, while the foreign ones
 * take '/' and '\\' alike, so the two families give different answers for the same backslashed
 * name.
 */
#include "Paths.h"

#include "VersionInfo.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Paths, ProgramFolderAndName) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  // The folder keeps its closing slash, so folder and file name join to the full path with nothing
  // put between them.
  EXPECT_EQ(folder + std::string(FileNamePart(CurrentExecutablePath().string())),
            CurrentExecutablePath().string());
  EXPECT_EQ(ApplicationName(), "platform_tests");
}

TEST(Paths, LocalParts) {
  EXPECT_EQ(FileNamePart("/opt/fq/FlashQuill.ini"), "FlashQuill.ini");
  EXPECT_EQ(FileNamePart("FlashQuill.ini"), "FlashQuill.ini");
  EXPECT_EQ(FileNamePart("/opt/fq/"), "");
  EXPECT_EQ(FileNamePart("a\\b.exe"), "a\\b.exe");  // '\\' is an ordinary character here
  EXPECT_EQ(FolderPart("/opt/fq/FlashQuill.ini"), "/opt/fq/");
  EXPECT_EQ(FolderPart("FlashQuill.ini"), "");
  EXPECT_EQ(WithoutExtension("/opt/fq/flashquill"), "/opt/fq/flashquill");
  // One extension goes at a time, and only a dot inside the file name counts, not the one in
  // "f.q". The leading dot of ".profile" begins the name and is no extension either.
  EXPECT_EQ(WithoutExtension("/opt/f.q/tool.tar.gz"), "/opt/f.q/tool.tar");
  EXPECT_EQ(WithoutExtension("/opt/f.q/tool"), "/opt/f.q/tool");
  EXPECT_EQ(WithoutExtension(".profile"), ".profile");
  EXPECT_EQ(JoinPath("/opt/fq", "Tools"), "/opt/fq/Tools");
  EXPECT_EQ(JoinPath("/opt/fq/", "Tools"), "/opt/fq/Tools");
  // Slashes on both sides of the joint become one. An empty side adds no slash, so "Tools" stays
  // relative.
  EXPECT_EQ(JoinPath("/opt/fq/", "/Tools"), "/opt/fq/Tools");
  EXPECT_EQ(JoinPath("", "Tools"), "Tools");
  EXPECT_EQ(JoinPath("/opt", ""), "/opt");
}

TEST(Paths, ForeignNames) {
  EXPECT_EQ(ForeignFileNamePart("bin\\writer.exe"), "writer.exe");
  EXPECT_EQ(ForeignFileNamePart("bin/sub\\writer"), "writer");
  EXPECT_EQ(ForeignFileNamePart("writer"), "writer");
  EXPECT_EQ(ForeignFileNamePart("dir/"), "");
  EXPECT_EQ(SplitForeignPath("bin\\writer.exe"), (std::vector<std::string>{"bin", "writer.exe"}));
  EXPECT_EQ(SplitForeignPath("..\\other.exe"), (std::vector<std::string>{"..", "other.exe"}));
  // Empty parts are dropped, so leading, doubled and trailing separators leave no trace. A ".." is
  // not resolved but comes back as a part of its own.
  EXPECT_EQ(SplitForeignPath("/a//b\\\\c/"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitForeignPath("").empty());
  EXPECT_TRUE(SplitForeignPath("\\/").empty());
  EXPECT_EQ(ForeignToLocal("bin\\sub/writer"), "bin/sub/writer");
  EXPECT_TRUE(IsForeignSeparator('\\'));
  EXPECT_TRUE(IsForeignSeparator('/'));
  EXPECT_FALSE(IsForeignSeparator(':'));
}

}  // namespace
}  // namespace platform
