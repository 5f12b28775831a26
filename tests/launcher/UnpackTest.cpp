#include "Unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include "Install.h"
#include "LauncherTestSupport.h"
#include "TempDir.h"

#include <cerrno>
#include <ctime>
#include <set>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;
using thtest::ReadFile;
using thtest::UnixFile;
using thtest::UnixFolder;
using thtest::WriteFile;
using thtest::WriteZip;
using thtest::ZipItem;

TEST(CleanEntryName, RemovesEverythingThatReachesAboveTheRoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"Top/sub/a.exe", "Top/sub/a.exe"},
      {"C:/x/../../evil.txt", "evil.txt"},
      {"C:\\x\\..\\..\\evil.txt", "evil.txt"},
      {"../evil.txt", "evil.txt"},
      {"..\\..\\..\\a", "a"},
      {"/abs/x", "abs/x"},
      {"\\\\server\\share\\x", "server\\share\\x"},
      {"a/b/../c", "c"},
      {"a\\b/..\\c", "c"},
      {"..", ""},
      {"C:", ""},
      {"C:..\\x", "x"},
      {"\xC3\xA9:x", "x"},
      {"a/..", "a/.."},
      {"...", "..."},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(out, CleanEntryName(in)) << in;
}

TEST(SplitSafeName, AcceptsOnlyNamesBelowTheRoot) {
  std::vector<std::string> parts;
  EXPECT_TRUE(SplitSafeName("a\\b/c", parts));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), parts);
  EXPECT_TRUE(SplitSafeName("a//./b/", parts));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), parts);
  EXPECT_TRUE(SplitSafeName("", parts));
  EXPECT_TRUE(parts.empty());
  for (std::string bad : {std::string("a/.."), std::string("..\\a"), std::string("x/C:/y"),
                          std::string("a:b"), std::string("x\0y", 3)}) {
    EXPECT_FALSE(SplitSafeName(bad, parts)) << bad;
    EXPECT_TRUE(parts.empty());
  }
}

TEST(DecodeEntryName, ReplacesInvalidUtf8AndDropsACutSequence) {
  EXPECT_EQ("\xC3\xA9t\xC3\xA9", DecodeEntryName("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      DecodeEntryName("a\xFF"
                      "b"));
  EXPECT_EQ("a\xEF\xBF\xBD", DecodeEntryName("a\xC0\xAF"));  // overlong "/"
  EXPECT_EQ("ab", DecodeEntryName("ab\xE2\x82"));
}

// Records what the install flow shows; its download copies a local archive.
class FakeHost : public InstallHost {
 public:
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void SetProgress(int percent) override { progress.push_back(percent); }
  bool Download(const std::string& url, const fs::path& file) override {
    std::error_code ec;
    return fs::copy_file(url, file, fs::copy_options::overwrite_existing, ec);
  }
  void ShowStopMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::vector<std::string> messages;
};

class InstallFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = ToolRecord{"L", "T", "d", "1.0", (archives_ / "tool.zip").string(), "i", "sub/a.exe"};
    ASSERT_TRUE(ensureToolFolders(root(), tool_));
  }
  void TearDown() override {
    // Whatever the archive held, nothing may appear outside the version
    // folders of the tool.
    for (const std::string& name : thtest::ListTree(root())) {
      bool allowed = name == "Tools/" || name == "Tools/L/" || name == "Tools/L/T/" ||
                     name.rfind("Tools/L/T/v", 0) == 0 || allowedOutside_.count(name) != 0;
      EXPECT_TRUE(allowed) << "outside the version folder: " << name;
    }
  }
  const fs::path& root() const { return sandbox_.path(); }
  fs::path version() const { return root() / "Tools/L/T/v1.0"; }
  std::vector<std::string> VersionTree() const { return thtest::ListTree(version()); }
  InstallOutcome Install(const std::vector<ZipItem>& items,
                         const DeleteFileFn& del = DeleteFileDefault) {
    WriteZip(archives_ / "tool.zip", items);
    return installToolVersion(host_, root(), tool_, "v1.0 (New)", del);
  }

  fqtest::TempDir sandbox_;
  fqtest::TempDir archives_;
  ToolRecord tool_;
  FakeHost host_;
  std::set<std::string> allowedOutside_;
};

TEST_F(InstallFlowTest, LiftsTheTopFolderOfAnInfoZipArchive) {
  fs::path staging = archives_.path() / "staging";
  fs::create_directories(staging / "Top/sub");
  WriteFile(staging / "Top/sub/a.exe", "#!/bin/sh\n");
  WriteFile(staging / "Top/b.dll", "dll");
  fs::permissions(staging / "Top/sub/a.exe", fs::perms(0755));
  ASSERT_EQ(0, thtest::Run({"zip", "-q", archives_.path() / "tool.zip", "Top", "Top/sub",
                            "Top/sub/a.exe", "Top/b.dll"},
                           staging));
  fs::remove_all(staging);

  EXPECT_EQ(InstallOutcome::kInstalled, installToolVersion(host_, root(), tool_, "v1.0 (New)"));
  EXPECT_EQ((std::vector<std::string>{"b.dll", "sub/", "sub/a.exe"}), VersionTree());
  EXPECT_EQ("dll", ReadFile(version() / "b.dll"));
  EXPECT_EQ(0755u, static_cast<unsigned>(fs::status(version() / "sub/a.exe").permissions()) & 0777);
  EXPECT_TRUE(programExists(root(), tool_, "v1.0"));
  EXPECT_EQ("Download complete !", host_.statuses.back());
  EXPECT_EQ(0, host_.progress.back());
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(InstallFlowTest, LiftsTheTopFolderOfACodeMadeDosArchive) {
  EXPECT_EQ(InstallOutcome::kInstalled,
            Install({thtest::DosFolder("Top/"), thtest::DosFolder("Top/sub/"),
                     thtest::DosFile("Top/sub/a.exe", "exe"),
                     thtest::DosFile("Top/b.dll", "dll", 0x21)}));
  EXPECT_EQ((std::vector<std::string>{"b.dll", "sub/", "sub/a.exe"}), VersionTree());
  // The read-only attribute takes the write bits away.
  EXPECT_EQ(0444u, static_cast<unsigned>(fs::status(version() / "b.dll").permissions()) & 0777);
}

TEST_F(InstallFlowTest, HostileNamesStayInsideTheVersionFolder) {
  for (const char* name : {"C:/x/../../evil.txt", "C:\\x\\..\\..\\evil.txt", "../evil.txt",
                           "..\\..\\..\\..\\evil.txt", "/evil.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(InstallOutcome::kInstalled, Install({UnixFile(name, "payload")}));
    EXPECT_EQ((std::vector<std::string>{"evil.txt"}), VersionTree());
    EXPECT_EQ("payload", ReadFile(version() / "evil.txt"));
    fs::remove_all(version());
  }
}

TEST_F(InstallFlowTest, WithoutATopFolderNamesAreCutByTheFirstNamesLength) {
  EXPECT_EQ(InstallOutcome::kInstalled,
            Install({UnixFile("a.txt", "first"), UnixFolder("Dir1/"), UnixFile("Dir1/b.txt", "b"),
                     UnixFile("abcde../evil.txt", "cut")}));
  // "abcde../evil.txt" cut by 5 would be "../evil.txt": that move is refused
  // and the entry stays where it was unpacked. "Dir1/" cut by 5 is empty.
  EXPECT_EQ((std::vector<std::string>{"Dir1/", "a.txt", "abcde../", "abcde../evil.txt", "b.txt"}),
            VersionTree());
}

TEST_F(InstallFlowTest, RefusesNamesWithNulOrDriveLetterParts) {
  EXPECT_EQ(InstallOutcome::kInstalled,
            Install({UnixFolder("Top/"), UnixFile("Top/x/C:/y.txt", "drive"),
                     UnixFile("Top/ok.txt", "ok")}));
  EXPECT_EQ((std::vector<std::string>{"ok.txt"}), VersionTree());
}

TEST_F(InstallFlowTest, NotAZipRemovesTheVersionFolder) {
  WriteFile(archives_ / "tool.zip", "this is no zip archive");
  EXPECT_EQ(InstallOutcome::kInstalled, installToolVersion(host_, root(), tool_, "v1.0 (New)"));
  EXPECT_EQ("Download complete !", host_.statuses.back());
  EXPECT_FALSE(fs::exists(version()));
}

TEST_F(InstallFlowTest, FailedDownloadKeepsTheVersionFolder) {
  tool_.url = (archives_ / "missing.zip").string();
  EXPECT_EQ(InstallOutcome::kDownloadFailed,
            installToolVersion(host_, root(), tool_, "v1.0 (New)"));
  EXPECT_EQ("Download fail !", host_.statuses.back());
  EXPECT_TRUE(fs::is_directory(version()));
}

TEST_F(InstallFlowTest, AFileThatCannotBeDeletedStopsTheFlow) {
  fs::create_directories(version());
  WriteFile(version() / "keep.txt", "old");
  auto refuseKeep = [](const fs::path& file) {
    return file.filename() == "keep.txt" ? EACCES : DeleteFileDefault(file);
  };
  EXPECT_EQ(InstallOutcome::kStopped, Install({UnixFolder("Top/"), UnixFile("Top/keep.txt", "new"),
                                               UnixFile("Top/sub/a.exe", "exe")},
                                              refuseKeep));
  ASSERT_EQ(1u, host_.messages.size());
  EXPECT_NE(std::string::npos, host_.messages[0].find((version() / "Top/keep.txt").string()));
  EXPECT_NE(std::string::npos, host_.messages[0].find(std::generic_category().message(EACCES)));
  EXPECT_EQ("old", ReadFile(version() / "keep.txt"));
  EXPECT_TRUE(fs::exists(version() / "Top/keep.txt"));
}

TEST_F(InstallFlowTest, AnOlderVersionFolderStaysAndBothAreListed) {
  fs::create_directories(root() / "Tools/L/T/v0.9/sub");
  WriteFile(root() / "Tools/L/T/v0.9/sub/a.exe", "old");
  EXPECT_EQ(InstallOutcome::kInstalled, Install({UnixFolder("Top/"), UnixFolder("Top/sub/"),
                                                 UnixFile("Top/sub/a.exe", "new")}));
  EXPECT_EQ("old", ReadFile(root() / "Tools/L/T/v0.9/sub/a.exe"));
  std::vector<std::string> installed = listInstalledVersions(root(), tool_);
  EXPECT_EQ((std::set<std::string>{"v0.9", "v1.0"}),
            std::set<std::string>(installed.begin(), installed.end()));
  EXPECT_EQ(2u, buildVersionList(installed, tool_).size());
}

TEST_F(InstallFlowTest, LinksAreNeitherCreatedNorFollowed) {
  fs::create_directories(root() / "outside");
  allowedOutside_ = {"outside/", "outside/target.txt"};
  WriteFile(root() / "outside/target.txt", "untouched");
  fs::create_directories(version());
  fs::create_directory_symlink(root() / "outside", version() / "sub");
  fs::create_symlink(root() / "outside/target.txt", version() / "b.dll");

  EXPECT_EQ(InstallOutcome::kInstalled,
            Install({UnixFolder("Top/"), UnixFile("Top/link", "/etc/passwd", 0120777),
                     UnixFolder("Top/sub/"), UnixFile("Top/sub/a.exe", "through link"),
                     UnixFile("Top/b.dll", "through link")}));
  EXPECT_FALSE(fs::is_symlink(version() / "link"));
  EXPECT_EQ("/etc/passwd", ReadFile(version() / "link"));
  EXPECT_EQ("untouched", ReadFile(root() / "outside/target.txt"));
  EXPECT_EQ((std::vector<std::string>{"target.txt"}), thtest::ListTree(root() / "outside"));
  EXPECT_EQ((std::vector<std::string>{"b.dll", "link", "sub"}), VersionTree());
}

TEST_F(InstallFlowTest, AFirstEntryReplacesALinkInsteadOfWritingThroughIt) {
  fs::create_directories(root() / "outside");
  allowedOutside_ = {"outside/", "outside/target.txt"};
  WriteFile(root() / "outside/target.txt", "untouched");
  fs::create_directories(version());
  fs::create_symlink(root() / "outside/target.txt", version() / "evil.txt");
  EXPECT_EQ(InstallOutcome::kInstalled, Install({UnixFile("evil.txt", "payload")}));
  EXPECT_FALSE(fs::is_symlink(version() / "evil.txt"));
  EXPECT_EQ("payload", ReadFile(version() / "evil.txt"));
  EXPECT_EQ("untouched", ReadFile(root() / "outside/target.txt"));
}

TEST_F(InstallFlowTest, DamagedEntriesAreRemoved) {
  const std::string data(100, 'z');
  const unsigned long goodCrc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), 100);
  const unsigned long halfCrc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), 50);
  ZipItem wrongCrc = UnixFile("Top/crc.bin", data);
  wrongCrc.method = 0;
  wrongCrc.raw = true;
  wrongCrc.crc = goodCrc ^ 1;
  wrongCrc.declaredSize = 100;
  ZipItem tooLong = UnixFile("Top/long.bin", thtest::Deflate(data));
  tooLong.raw = true;
  tooLong.crc = halfCrc;
  tooLong.declaredSize = 50;
  ZipItem tooShort = UnixFile("Top/short.bin", thtest::Deflate(data));
  tooShort.raw = true;
  tooShort.crc = goodCrc;
  tooShort.declaredSize = 200;
  ZipItem good = UnixFile("Top/good.bin", thtest::Deflate(data));
  good.raw = true;
  good.crc = goodCrc;
  good.declaredSize = 100;
  EXPECT_EQ(InstallOutcome::kInstalled,
            Install({UnixFolder("Top/"), wrongCrc, tooLong, tooShort, good}));
  EXPECT_EQ((std::vector<std::string>{"good.bin"}), VersionTree());
  EXPECT_EQ(data, ReadFile(version() / "good.bin"));
}

TEST_F(InstallFlowTest, RestoresExecuteBitsButNeverSpecialBits) {
  EXPECT_EQ(InstallOutcome::kInstalled,
            Install({UnixFolder("Top/"), UnixFile("Top/suid", "x", 0106755),
                     UnixFile("Top/plain", "x", 0100600), UnixFile("Top/ro", "x", 0100555)}));
  auto mode = [&](const char* name) {
    struct stat st {};
    ::stat((version() / name).c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(0755u, mode("suid"));
  EXPECT_EQ(0644u, mode("plain"));
  EXPECT_EQ(0555u, mode("ro"));
}

TEST_F(InstallFlowTest, FileTimesComeFromTheDosFieldsOrTheExtendedTimestamp) {
  ZipItem stamped = UnixFile("Top/stamped", "x");
  stamped.localExtra = std::string("\x55\x54\x09\x00\x03", 5) + std::string("\x00\xCA\x9A\x3B", 4) +
                       std::string("\x00\x00\x00\x00", 4);
  EXPECT_EQ(InstallOutcome::kInstalled,
            Install({UnixFolder("Top/"), UnixFile("Top/dos", "x"), stamped}));
  struct stat st {};
  ASSERT_EQ(0, ::stat((version() / "stamped").c_str(), &st));
  EXPECT_EQ(1000000000, st.st_mtime);
  EXPECT_EQ(0, st.st_atime);
  std::tm local{};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 15;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  ASSERT_EQ(0, ::stat((version() / "dos").c_str(), &st));
  EXPECT_EQ(std::mktime(&local), st.st_mtime);
}

TEST(ZipArchive, OpensAndDescribesAnArchiveInMemory) {
  fqtest::TempDir dir;
  WriteZip(dir / "a.zip", {thtest::DosFolder("Top/"), UnixFile("Top/x.txt", "hello", 0100755)});
  const std::string bytes = ReadFile(dir / "a.zip");
  std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(bytes);
  ASSERT_TRUE(zip);
  ASSERT_EQ(2u, zip->EntryCount());
  ZipEntry entry;
  ASSERT_EQ(ZipResult::kOk, zip->Describe(1, entry));
  EXPECT_EQ("Top/x.txt", entry.name);
  EXPECT_EQ(5u, entry.uncompressedSize);
  EXPECT_EQ(0755u, entry.mode);
  EXPECT_EQ(kAttrArchive, entry.attributes);
  ASSERT_EQ(ZipResult::kOk, zip->Describe(0, entry));
  EXPECT_EQ(kAttrFolder, entry.attributes);
  EXPECT_EQ(ZipResult::kBadIndex, zip->Describe(2, entry));
  EXPECT_EQ(ZipResult::kNoRoot, zip->Extract(1, "x.txt"));

  fqtest::TempDir root;
  ASSERT_EQ(ZipResult::kOk, zip->SetRoot(root.path()));
  EXPECT_EQ(ZipResult::kOk, zip->Extract(1, "a/x.txt"));
  EXPECT_EQ("hello", ReadFile(root / "a/x.txt"));
  EXPECT_EQ(ZipResult::kUnsafeName, zip->Extract(1, "a/../../x.txt"));
  EXPECT_EQ(ZipResult::kOk, zip->Move("a/x.txt", "y.txt"));
  EXPECT_EQ(ZipResult::kOk, zip->Extract(1, "a/x.txt"));
  EXPECT_EQ(ZipResult::kCannotCreate, zip->Move("a/x.txt", "y.txt"));
  EXPECT_EQ((std::vector<std::string>{"a/", "a/x.txt", "y.txt"}), thtest::ListTree(root.path()));

  EXPECT_FALSE(ZipArchive::OpenMemory("PK\x03\x04 not really"));
  EXPECT_FALSE(ZipArchive::Open(dir / "absent.zip"));
}

TEST(RemoveFolderTree, DeletesDepthFirstAndLeavesLinkTargets) {
  fqtest::TempDir dir;
  fs::create_directories(dir / "t/a/b");
  fs::create_directories(dir / "kept");
  WriteFile(dir / "t/a/b/f", "1");
  WriteFile(dir / "t/g", "2");
  WriteFile(dir / "kept/h", "3");
  fs::create_directory_symlink(dir / "kept", dir / "t/link");
  RemoveResult result = removeFolderTree(dir / "t");
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(fs::exists(dir / "t"));
  EXPECT_EQ("3", ReadFile(dir / "kept/h"));
}

}  // namespace
}  // namespace toolharbor
