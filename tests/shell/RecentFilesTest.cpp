/*
 * Pins down the rules for a most-recent-first list of file paths: which extensions count as
 * loadable, how an opened path enters the list, and how a stored list is filtered. Each test walks
 * a table of cases and compares a returned value with the expected one, so no state passes between
 * tests and their order is irrelevant.
 */
#include "RecentFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace fq::shell {
namespace {

using List = std::vector<std::string>;

// The extension is matched whole and without regard to case, on the last dot of the file name
// only: "/fw.bin/app" fails because its dot belongs to a directory, and "/fw/.bin" because nothing
// precedes the dot.
TEST(RecentFiles, OnlyBinHexAndProjectFilesOpenWithoutTheDialog) {
  const struct {
    const char* path;
    bool loadable;
  } cases[] = {
      {"/fw/app.bin", true},   {"/fw/app.HEX", true},
      {"job.Vqp", true},       {"/fw/app.bin.txt", false},
      {"/fw/app.txt", false},  {"/fw/app", false},
      {"/fw/.bin", false},     {"/fw.bin/app", false},
      {"/fw/app.bi", false},   {"", false},
      {"/fw/app.binx", false}, {"/fw/a.b.hex", true},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(IsLoadableFile(test.path), test.loadable) << test.path;
  }
}

TEST(RecentFiles, OpeningAFilePutsItFirstOnceAndCutsAtEight) {
  // A full list. Opening "/8" again must remove the old entry before cutting to eight; cutting
  // first would lose "/7".
  const List eight = {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"};
  const struct {
    const char* what;
    List before;
    std::string opened;
    List after;
  } cases[] = {
      {"first file", {}, "/a.bin", {"/a.bin"}},
      {"new file goes in front", {"/a.bin", "/b.hex"}, "/c.vqp", {"/c.vqp", "/a.bin", "/b.hex"}},
      {"repeat moves up", {"/a.bin", "/b.hex", "/c.vqp"}, "/c.vqp", {"/c.vqp", "/a.bin", "/b.hex"}},
      {"first again changes nothing", {"/a.bin", "/b.hex"}, "/a.bin", {"/a.bin", "/b.hex"}},
      {"letter case makes another file", {"/a.bin"}, "/A.bin", {"/A.bin", "/a.bin"}},
      {"ninth file drops the oldest",
       eight,
       "/9",
       {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
      {"repeat in a full list keeps all others",
       eight,
       "/8",
       {"/8", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
      {"empty path is no file", {"/a.bin"}, "", {"/a.bin"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(WithRecentFile(test.before, test.opened), test.after);
  }
}

TEST(RecentFiles, MissingEmptyAndRepeatedEntriesAreDropped) {
  const std::set<std::string> present = {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"};
  // Stands in for the disk, so results don't depend on real files.
  const auto exists = [&present](const std::string& path) { return present.contains(path); };
  const struct {
    const char* what;
    List stored;
    List kept;
  } cases[] = {
      {"all there", {"/3", "/1", "/2"}, {"/3", "/1", "/2"}},
      {"missing ones go, order stays", {"/gone.bin", "/2", "/lost.hex", "/1"}, {"/2", "/1"}},
      {"nothing there", {"/gone.bin"}, {}},
      {"empty and repeated entries", {"", "/1", "/2", "/1", ""}, {"/1", "/2"}},
      {"edited file with more than eight",
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"},
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},
      {"a missing one makes room for the ninth",
       {"/1", "/gone", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // Missing entries must go before the cut: nine stored paths with "/gone" second still keep
    // "/8".
    EXPECT_EQ(WithoutMissingFiles(test.stored, exists), test.kept);
  }
}

}  // namespace
}  // namespace fq::shell
