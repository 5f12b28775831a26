/*
 * Checks that unpacking a zip archive gives the expected tree, and that damaged, oversized,
 * overlapping or escaping input is refused or confined. The name helpers are tested alone first;
 * the fixture then takes whole archives, built in memory or by the zip tool, through opening,
 * unpacking and removal of the top folder, and compares what remains in a scratch root. Lifting
 * means that the length of the first entry's name is cut from the front of later names. A slow
 * extract-then-move loop serves as the reference for the direct writer. Where table cases share
 * the fixture's root, each must delete its leftovers before the next one runs.
 */
#include "Unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include "LauncherTestSupport.h"
#include "TempDir.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;
using thtest::CentralRecordAt;
using thtest::EndRecord;
using thtest::Le;
using thtest::PatchCentral;
using thtest::ReadFile;
using thtest::UnixFile;
using thtest::UnixFolder;
using thtest::WriteFile;
using thtest::WriteZip;
using thtest::ZerosNamedManyTimes;
using thtest::ZipItem;

TEST(CleanEntryName, RemovesEverythingThatReachesAboveTheRoot) {
  // Cleaning cuts rather than resolves: "a/b/../c" becomes "c", not "a/c", because everything up
  // to the last ".." with a separator after it is dropped. A final ".." after another part is
  // kept, so "a/.." comes back unchanged and has to be caught by SplitSafeName, which refuses it
  // below.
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
  // The same vector is reused on purpose: each call must replace what the previous one left, and a
  // refused name must leave it empty rather than half filled.
  std::vector<std::string> parts;
  EXPECT_TRUE(SplitSafeName("a\\b/c", parts));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), parts);
  // Empty parts, "." parts and a trailing separator vanish without making the name unsafe. An
  // empty name is accepted as well and yields no parts, so callers that build a path from the
  // parts must check for that themselves.
  EXPECT_TRUE(SplitSafeName("a//./b/", parts));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), parts);
  EXPECT_TRUE(SplitSafeName("", parts));
  EXPECT_TRUE(parts.empty());
  // The last name is built with an explicit length of 3, since the plain literal would end at the
  // NUL and test just "x".
  for (std::string bad : {std::string("a/.."), std::string("..\\a"), std::string("x/C:/y"),
                          std::string("a:b"), std::string("x\0y", 3)}) {
    EXPECT_FALSE(SplitSafeName(bad, parts)) << bad;
    EXPECT_TRUE(parts.empty());
  }
}

TEST(DecodeEntryName, ReplacesInvalidUtf8AndDropsACutSequence) {
  EXPECT_EQ("\xC3\xA9t\xC3\xA9", DecodeEntryName("\xC3\xA9t\xC3\xA9"));
  // The literals are split before "b" because it is a hex digit and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      DecodeEntryName("a\xFF"
                      "b"));
  EXPECT_EQ("a\xEF\xBF\xBD", DecodeEntryName("a\xC0\xAF"));  // overlong "/"
  // A sequence cut off by the end of the name is dropped without a replacement character, unlike
  // the invalid bytes above.
  EXPECT_EQ("ab", DecodeEntryName("ab\xE2\x82"));
}

std::uint32_t Crc(const std::string& data) {
  // zlib returns an unsigned long, which may be 64 bits wide; the cast keeps the 32 bits a zip
  // record stores.
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A stored entry's local header and data.
std::string LocalRecord(const std::string& name, const std::string& data) {
  // The fixed fields add up to 30 bytes, so the data starts at 30 plus the name length; the
  // nested-entry test below relies on that sum. Both size fields hold the same value because the
  // data is stored, not compressed.
  return "PK\x03\x04" + Le(20, 2) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0x5221, 2) +
         Le(Crc(data), 4) + Le(data.size(), 4) + Le(data.size(), 4) + Le(name.size(), 2) +
         Le(0, 2) + name + data;
}

// The claimed size is separate from the data so that the directory can promise more bytes than the
// local record has. The CRC is still taken from the real data.
std::string CentralRecord(const std::string& name, const std::string& data, std::uint64_t offset,
                          std::uint64_t claimedSize) {
  // The high byte 3 of 0x031E marks a Unix host, which is what gives the upper half of the
  // external attributes its meaning as a Unix mode, here 0100644.
  return "PK\x01\x02" + Le(0x031E, 2) + Le(20, 2) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0x5221, 2) +
         Le(Crc(data), 4) + Le(claimedSize, 4) + Le(claimedSize, 4) + Le(name.size(), 2) +
         Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0100644u << 16, 4) + Le(offset, 4) + name;
}

// Unpacks archives into a scratch root and removes the top folder
// afterwards, as the install flow does.
class UnpackTest : public ::testing::Test {
 protected:
  // A refusal at opening is returned in the same form as a failure during unpacking, so that tests
  // can compare one result field whichever stage said no.
  UnpackResult Unpack(const std::string& bytes, const UnpackOptions& options = {}) {
    ZipResult why = ZipResult::kOk;
    std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(bytes, &why);
    if (!zip) {
      UnpackResult refused;
      refused.result = why;
      return refused;
    }
    UnpackResult result = unpackArchive(*zip, root_.path(), options);
    std::vector<std::string> parts;
    // An empty part list would leave the path at the root itself, and the removal would then take
    // the whole root. After a failure the top folder stays, so tests of failing archives delete it
    // themselves. When the first entry is a plain file, its name is the top, and the tests expect
    // that file to survive this step.
    if (result.ok() && SplitSafeName(result.top, parts) && !parts.empty()) {
      fs::path top = root_.path();
      for (const std::string& part : parts)
        top /= part;
      removeFolderTree(top);
    }
    return result;
  }
  UnpackResult Unpack(const std::vector<ZipItem>& items, const UnpackOptions& options = {}) {
    return Unpack(thtest::ZipBytes(items), options);
  }
  std::vector<std::string> Tree() const { return thtest::ListTree(root_.path()); }
  // lstat reports a link's own mode instead of its target's. The zeroed struct makes a missing
  // path give 0, and the mask keeps the setuid, setgid and sticky bits so that a test would notice
  // them.
  unsigned Mode(const char* name) const {
    struct stat st {};
    ::lstat((root_ / name).c_str(), &st);
    return st.st_mode & 07777;
  }

  // Archives and link targets go into the second folder, so that they never show up in a listing
  // of the unpacked tree.
  fqtest::TempDir root_;
  fqtest::TempDir work_;
};

TEST_F(UnpackTest, LiftsTheTopFolderOfInfoZipArchivesOfEveryShape) {
  const fs::path src = work_ / "src";
  fs::create_directories(src / "Top/sub");
  WriteFile(src / "Top/sub/a.exe", "#!/bin/sh\n");
  WriteFile(src / "Top/b.dll", std::string(5000, 'd'));
  fs::permissions(src / "Top/sub/a.exe", fs::perms(0755));
  ASSERT_EQ(
      0, thtest::Run({"zip", "-q", "../plain.zip", "Top", "Top/sub", "Top/sub/a.exe", "Top/b.dll"},
                     src));
  // Written to a pipe: every entry ends in a data descriptor.
  ASSERT_EQ(
      0, thtest::Run(
             {"bash", "-c", "zip -q - Top Top/sub Top/sub/a.exe Top/b.dll >../streamed.zip"}, src));
  // The -fz switch forces zip64 records, which an archive this small would not otherwise need.
  ASSERT_EQ(0, thtest::Run({"zip", "-q", "-fz", "../zip64.zip", "Top", "Top/sub", "Top/sub/a.exe",
                            "Top/b.dll"},
                           src));
  // The stub case puts 17 bytes in front of this archive while its recorded offsets still count
  // from the old start. Each is therefore 17 too small, and the reader has to work out the shift
  // itself.
  const std::string plain = ReadFile(work_ / "plain.zip");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain", plain},
      {"data descriptors", ReadFile(work_ / "streamed.zip")},
      {"zip64 records", ReadFile(work_ / "zip64.zip")},
      {"a stub in front, offsets not moved", "#!/bin/sh\nexit 1\n" + plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const UnpackResult result = Unpack(c.bytes);
    ASSERT_TRUE(result.ok()) << ZipResultText(result.result);
    EXPECT_EQ("Top/", result.top);
    EXPECT_EQ((std::vector<std::string>{"b.dll", "sub/", "sub/a.exe"}), Tree());
    EXPECT_EQ(std::string(5000, 'd'), ReadFile(root_ / "b.dll"));
    EXPECT_EQ(0755u, Mode("sub/a.exe"));
    // These were lifted out of the top folder, so removing that folder did not touch them, and the
    // next case needs an empty root for its tree comparison.
    fs::remove_all(root_ / "b.dll");
    fs::remove_all(root_ / "sub");
  }
}

// The 0x21 given to b.dll is the DOS read-only bit 0x01 with the archive bit 0x20. The 0444
// expected for it is 0644 without its write bits.
TEST_F(UnpackTest, LiftsTheTopFolderOfACodeMadeDosArchive) {
  EXPECT_TRUE(
      Unpack({thtest::DosFolder("Top/"), thtest::DosFolder("Top/sub/"),
              thtest::DosFile("Top/sub/a.exe", "exe"), thtest::DosFile("Top/b.dll", "dll", 0x21)})
          .ok());
  EXPECT_EQ((std::vector<std::string>{"b.dll", "sub/", "sub/a.exe"}), Tree());
  // The read-only attribute takes the write bits away.
  EXPECT_EQ(0444u, Mode("b.dll"));
}

TEST_F(UnpackTest, HostileNamesStayInsideTheRoot) {
  // Each of these names cleans to "evil.txt". Being the sole entry, it is also the first, so
  // nothing is cut from it and it stays under that cleaned name.
  for (const char* name : {"C:/x/../../evil.txt", "C:\\x\\..\\..\\evil.txt", "../evil.txt",
                           "..\\..\\..\\..\\evil.txt", "/evil.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Unpack({UnixFile(name, "payload")}).ok());
    EXPECT_EQ((std::vector<std::string>{"evil.txt"}), Tree());
    EXPECT_EQ("payload", ReadFile(root_ / "evil.txt"));
    fs::remove(root_ / "evil.txt");
  }
}

TEST_F(UnpackTest, WithoutATopFolderNamesAreCutByTheFirstNamesLength) {
  // The first name, "a.txt", has five bytes, so "Dir1/b.txt" loses "Dir1/" and lands in the root
  // as "b.txt". That leaves Dir1 behind as an empty folder in the expected tree.
  EXPECT_TRUE(Unpack({UnixFile("a.txt", "first"), UnixFolder("Dir1/"), UnixFile("Dir1/b.txt", "b"),
                      UnixFile("abcde../evil.txt", "cut")})
                  .ok());
  // "abcde../evil.txt" cut by 5 would be "../evil.txt": that move is refused
  // and the entry stays where it was unpacked. "Dir1/" cut by 5 is empty.
  EXPECT_EQ((std::vector<std::string>{"Dir1/", "a.txt", "abcde../", "abcde../evil.txt", "b.txt"}),
            Tree());
}

TEST_F(UnpackTest, SkipsNamesWithNulOrDriveLetterParts) {
  // A part with a colon makes the name unsafe, but such an entry is passed over rather than
  // treated as a failure: the run still ends well and the entry after it is unpacked.
  EXPECT_TRUE(Unpack({UnixFolder("Top/"), UnixFile("Top/x/C:/y.txt", "drive"),
                      UnixFile("Top/ok.txt", "ok")})
                  .ok());
  EXPECT_EQ((std::vector<std::string>{"ok.txt"}), Tree());
}

TEST_F(UnpackTest, LinksAreNeitherCreatedNorFollowed) {
  fs::create_directories(work_ / "outside");
  WriteFile(work_ / "outside/target.txt", "untouched");
  // Both links sit exactly where lifted entries would go: "Top/sub/a.exe" becomes "sub/a.exe" and
  // "Top/b.dll" becomes "b.dll". Following either one would change files outside the root.
  fs::create_directory_symlink(work_ / "outside", root_ / "sub");
  fs::create_symlink(work_ / "outside/target.txt", root_ / "b.dll");

  EXPECT_TRUE(Unpack({UnixFolder("Top/"), UnixFile("Top/link", "/etc/passwd", 0120777),
                      UnixFolder("Top/sub/"), UnixFile("Top/sub/a.exe", "through link"),
                      UnixFile("Top/b.dll", "through link")})
                  .ok());
  // The entry's mode 0120777 declares a symbolic link. It is expected as a regular file whose
  // content is the link text.
  EXPECT_FALSE(fs::is_symlink(root_ / "link"));
  EXPECT_EQ("/etc/passwd", ReadFile(root_ / "link"));
  // A link's mode is 0777; its text is no program.
  EXPECT_EQ(0644u, Mode("link"));
  EXPECT_EQ("untouched", ReadFile(work_ / "outside/target.txt"));
  EXPECT_EQ((std::vector<std::string>{"target.txt"}), thtest::ListTree(work_ / "outside"));
  // ListTree ends folder names with a slash, so the bare "sub" shows that the link is still there
  // and was not replaced by a folder.
  EXPECT_EQ((std::vector<std::string>{"b.dll", "link", "sub"}), Tree());
}

TEST_F(UnpackTest, AFirstEntryReplacesALinkInsteadOfWritingThroughIt) {
  fs::create_directories(work_ / "outside");
  WriteFile(work_ / "outside/target.txt", "untouched");
  fs::create_symlink(work_ / "outside/target.txt", root_ / "evil.txt");
  // The first entry is written under its own name instead of being moved into place, and a link
  // found there is replaced. This differs from the previous test, where links at a lifted name
  // stay as they are.
  EXPECT_TRUE(Unpack({UnixFile("evil.txt", "payload")}).ok());
  EXPECT_FALSE(fs::is_symlink(root_ / "evil.txt"));
  EXPECT_EQ("payload", ReadFile(root_ / "evil.txt"));
  EXPECT_EQ("untouched", ReadFile(work_ / "outside/target.txt"));
}

TEST_F(UnpackTest, RestoresExecuteBitsButNeverSpecialBits) {
  // Archive modes are not copied as they stand: 0106755 loses setuid and setgid and gives 0755,
  // while 0600 gives 0644, so group and others can read. Missing write bits are respected, as 0555
  // shows, and a link entry loses its execute bits, turning 0120555 into 0444.
  EXPECT_TRUE(Unpack({UnixFolder("Top/"), UnixFile("Top/suid", "x", 0106755),
                      UnixFile("Top/plain", "x", 0100600), UnixFile("Top/ro", "x", 0100555),
                      UnixFile("Top/rolink", "x", 0120555)})
                  .ok());
  EXPECT_EQ(0755u, Mode("suid"));
  EXPECT_EQ(0644u, Mode("plain"));
  EXPECT_EQ(0555u, Mode("ro"));
  EXPECT_EQ(0444u, Mode("rolink"));
}

TEST_F(UnpackTest, FileTimesComeFromTheDosFieldsOrTheExtendedTimestamp) {
  ZipItem stamped = UnixFile("Top/stamped", "x");
  // This is an extended timestamp field: tag 0x5455, length 9, then flags 3 for a modification and
  // an access time of four bytes each. The bytes 00 CA 9A 3B are 0x3B9ACA00 in little-endian
  // order, or 1000000000. Explicit string lengths keep the NUL bytes.
  stamped.localExtra = std::string("\x55\x54\x09\x00\x03", 5) + std::string("\x00\xCA\x9A\x3B", 4) +
                       std::string("\x00\x00\x00\x00", 4);
  EXPECT_TRUE(Unpack({UnixFolder("Top/"), UnixFile("Top/dos", "x"), stamped}).ok());
  struct stat st {};
  ASSERT_EQ(0, ::stat((root_ / "stamped").c_str(), &st));
  EXPECT_EQ(1000000000, st.st_mtime);
  EXPECT_EQ(0, st.st_atime);
  // DOS fields carry no time zone and are read as local time, so the expected value goes through
  // mktime. Months count from 0, so 5 is June, and -1 lets the library decide whether summer time
  // applies.
  std::tm local{};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 15;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  ASSERT_EQ(0, ::stat((root_ / "dos").c_str(), &st));
  EXPECT_EQ(std::mktime(&local), st.st_mtime);
}

// One damaged entry between two good ones stops the unpacking there; the
// damaged file is not left behind.
TEST_F(UnpackTest, DamagedOrUnsupportedDataStopTheUnpacking) {
  const std::string data(100, 'z');
  // The bytes go in as given, with a CRC and size chosen by the caller, so that each case can
  // contradict the data in one respect.
  auto raw = [&](const std::string& compressed, unsigned long crc, std::uint64_t size) {
    ZipItem item = UnixFile("Top/bad.bin", compressed);
    item.raw = true;
    item.crc = crc;
    item.declaredSize = size;
    return item;
  };
  // One flipped bit in the CRC is the sole error here; method and size agree with the stored
  // bytes.
  ZipItem stored = raw(data, Crc(data) ^ 1, 100);
  stored.method = 0;
  // Each length case carries a CRC that would pass on its own. With 50 bytes declared, the CRC is
  // that of the first 50, so a reader that stopped there would see a match; with 200 declared, it
  // is that of the real 100. The length has to be checked separately. In a central record, offset
  // 8 holds the flags, whose bit 0 means encrypted, and offset 10 the method, where 12 is bzip2.
  const struct {
    const char* name;
    ZipItem item;
    std::size_t patchAt;  // central field to patch, 0 for none
    std::uint64_t patch;
    ZipResult expected;
  } cases[] = {
      {"wrong CRC", stored, 0, 0, ZipResult::kBadData},
      {"inflates longer than declared", raw(thtest::Deflate(data), Crc(data.substr(0, 50)), 50), 0,
       0, ZipResult::kBadData},
      {"inflates shorter than declared", raw(thtest::Deflate(data), Crc(data), 200), 0, 0,
       ZipResult::kBadData},
      {"deflate stream cut short", raw(thtest::Deflate(data).substr(0, 3), Crc(data), 100), 0, 0,
       ZipResult::kBadData},
      {"encrypted", UnixFile("Top/bad.bin", data), 8, 1, ZipResult::kUnsupported},
      {"bzip2", UnixFile("Top/bad.bin", data), 10, 12, ZipResult::kUnsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = thtest::ZipBytes(
        {UnixFolder("Top/"), UnixFile("Top/first.txt", "ok"), c.item, UnixFile("Top/after", "x")});
    // Counting from 0, record 2 is Top/bad.bin, after the folder and first.txt. Both patched
    // fields are two bytes wide.
    if (c.patchAt != 0)
      PatchCentral(bytes, 2, c.patchAt, c.patch, 2);
    const UnpackResult result = Unpack(bytes);
    EXPECT_EQ(c.expected, result.result) << ZipResultText(result.result);
    EXPECT_EQ("Top/bad.bin", result.failedEntry);
    EXPECT_FALSE(fs::exists(root_ / "Top/bad.bin"));
    EXPECT_FALSE(fs::exists(root_ / "after"));
    // The top folder is still there because the run failed, and first.txt had already been lifted
    // before the damage was reached.
    fs::remove_all(root_ / "Top");
    fs::remove_all(root_ / "first.txt");
  }
}

// Entries whose bytes are also another entry's, or the central
// directory's, are refused when the archive is opened.
TEST_F(UnpackTest, OverlappingEntriesAreRefusedBeforeAnythingIsWritten) {
  const std::string inner = LocalRecord("Top/inner.bin", "inner data");
  const std::string outer = LocalRecord("Top/outer.bin", inner);
  // The outer entry's data is a complete local record. The outer header takes 30 bytes and its
  // name 13, so the inner record starts at offset 43, and the two entries claim the same bytes.
  const std::string nestedDirectory = CentralRecord("Top/outer.bin", inner, 0, inner.size()) +
                                      CentralRecord("Top/inner.bin", "inner data", 30 + 13, 10);
  const std::string one = LocalRecord("Top/a.bin", "abc");
  // The data has 3 bytes but the directory claims 13, which runs 10 bytes into the central
  // directory that follows directly.
  const std::string intoDirectory = CentralRecord("Top/a.bin", "abc", 0, 3 + 10);
  const std::string honest = LocalRecord("Top/a.bin", "abc") + LocalRecord("Top/b.bin", "def");
  const std::string honestDirectory =
      CentralRecord("Top/a.bin", "abc", 0, 3) +
      CentralRecord("Top/b.bin", "def", LocalRecord("Top/a.bin", "abc").size(), 3);
  const struct {
    const char* name;
    std::string bytes;
    ZipResult expected;
  } cases[] = {
      {"one block of zeros named 100 times", ZerosNamedManyTimes(100), ZipResult::kOverlap},
      {"an entry inside another's data",
       outer + nestedDirectory + EndRecord(2, nestedDirectory.size(), outer.size()),
       ZipResult::kOverlap},
      {"data reaching into the central directory",
       one + intoDirectory + EndRecord(1, intoDirectory.size(), one.size()), ZipResult::kOverlap},
      {"two entries side by side",
       honest + honestDirectory + EndRecord(2, honestDirectory.size(), honest.size()),
       ZipResult::kOk},
      {"the bomb's one block named once", ZerosNamedManyTimes(1), ZipResult::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZipResult why = ZipResult::kOk;
    std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(c.bytes, &why);
    EXPECT_EQ(c.expected, why) << ZipResultText(why);
    EXPECT_EQ(c.expected == ZipResult::kOk, zip != nullptr);
    EXPECT_EQ(c.expected, Unpack(c.bytes).result);
    if (c.expected != ZipResult::kOk) {
      EXPECT_TRUE(Tree().empty());
    }
    // The accepted cases leave different files, so the whole root is recreated instead of deleting
    // them by name.
    fs::remove_all(root_.path());
    fs::create_directory(root_.path());
  }
}

// Everything below `root`: per path its kind, and for a file its
// permission bits and content.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // Keys are sorted paths, so two trees compare equal whatever order the file system lists them
  // in. File times are not recorded and thus not compared.
  std::map<std::string, std::string> items;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // lstat keeps a link from being described as its target; it is recorded as "other".
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    const std::string name = fs::relative(it->path(), root).string();
    if (S_ISREG(st.st_mode)) {
      char mode[16];
      std::snprintf(mode, sizeof mode, "file %o ", st.st_mode & 07777);
      items[name] = mode + ReadFile(it->path());
    } else {
      items[name] = S_ISDIR(st.st_mode) ? "folder" : "other";
    }
  }
  return items;
}

// Each entry extracted under its name and then moved to its lifted name, as
// two separate steps with no folder kept open from an earlier one.
UnpackResult UnpackStepByStep(const std::string& bytes, const fs::path& root) {
  UnpackResult result;
  std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(bytes, &result.result);
  if (!zip)
    return result;
  for (std::uint64_t k = 0; k < zip->EntryCount(); ++k) {
    ZipEntry entry;
    EXPECT_EQ(ZipResult::kOk, zip->Describe(k, entry));
    // The root is set again before each extraction and each move, so that neither step can build
    // on state from the one before.
    EXPECT_EQ(ZipResult::kOk, zip->SetRoot(root));
    const ZipResult extracted = zip->Extract(k, entry.name);
    if (k == 0)
      result.top = entry.name;
    // An unsafe name or a place that cannot be created costs just that entry, and the loop goes
    // on. Any other error ends the run and names the entry, which is what unpackArchive has to
    // match.
    if (extracted != ZipResult::kOk && extracted != ZipResult::kUnsafeName &&
        extracted != ZipResult::kCannotCreate) {
      result.result = extracted;
      result.failedEntry = entry.name;
      return result;
    }
    if (k > 0) {
      EXPECT_EQ(ZipResult::kOk, zip->SetRoot(root));
      // The bound matters because substr throws when its start lies past the end, which a name
      // shorter than the top would cause. The move's result is ignored on purpose: a refused move,
      // such as one to an empty name, leaves the entry where it was extracted.
      zip->Move(entry.name, entry.name.substr(std::min(result.top.size(), entry.name.size())));
    }
  }
  return result;
}

// The top folder removed, as the install flow removes it (after a failure
// it removes everything).
void RemoveTop(const fs::path& root, const UnpackResult& result) {
  std::vector<std::string> parts;
  // Nothing may be removed for an empty part list, as the path would then be the root. Unlike the
  // fixture's Unpack, this also runs after a failure, so that the reference and the tested trees
  // are treated alike.
  if (!SplitSafeName(result.top, parts) || parts.empty())
    return;
  fs::path top = root;
  for (const std::string& part : parts)
    top /= part;
  removeFolderTree(top);
}

// Bytes that do not compress, so that archives can be large.
std::string Noise(std::size_t size, std::uint64_t stream) {
  // The generator's output is fixed by the C++ standard, so the same stream number gives the same
  // bytes on each run.
  std::mt19937_64 rng(stream);
  std::string data(size, '\0');
  for (char& c : data)
    c = static_cast<char>(rng());
  return data;
}

// The unpacker writes most entries straight to their lifted place, makes
// no folder inside the top folder that would be left empty there, keeps
// folders open and reads files ahead; whatever the archive's order and
// names, once the top folder is removed it must leave exactly what
// extracting and moving entry by entry leaves, reading the archive from
// memory or from a file.
TEST_F(UnpackTest, WritingStraightToTheLiftedPlaceLeavesWhatExtractAndMoveLeave) {
  std::vector<ZipItem> manyFolders = {UnixFolder("Top/")};
  // The first 150 rounds visit each f folder once, and the next 150 come back to them: k = 150
  // writes into f0 again after 149 others. With 450 folders in all, a folder opened early has to
  // be found again later.
  for (int k = 0; k < 300; ++k) {
    if (k < 150)
      manyFolders.push_back(UnixFolder("Top/f" + std::to_string(k) + "/"));
    const std::string folder = "Top/f" + std::to_string(k % 150) + "/g" + std::to_string(k) + "/";
    manyFolders.push_back(UnixFolder(folder));
    manyFolders.push_back(UnixFile(folder + "x", std::to_string(k)));
  }
  ZipItem storedNoise = UnixFile("Top/big/stored.bin", Noise(1500000, 2));
  storedNoise.method = 0;
  // Several cases make lifted and original names collide. "Top/Top/f" lifts to "Top/f", which is
  // also the unlifted name of the next entry. "sub/b" loses four bytes and moves to "b", leaving
  // "sub/b" free for "Top/sub/b". After a first name of "ab", "abc/x" becomes "c/x".
  const struct {
    const char* name;
    std::vector<ZipItem> items;
  } cases[] = {
      {"folders before their files",
       {UnixFolder("Top/"), UnixFolder("Top/d/"), UnixFile("Top/d/f", "f", 0100755),
        UnixFile("Top/g", "g")}},
      {"files before their folders",
       {UnixFolder("Top/"), UnixFile("Top/d/e/f", "f"), UnixFile("Top/d/h", "h"),
        UnixFolder("Top/d/"), UnixFile("Top/d/e/i", "i"), UnixFolder("Top/d/e/")}},
      {"the same name twice", {UnixFolder("Top/"), UnixFile("Top/a", "1"), UnixFile("Top/a", "2")}},
      {"a file where a folder is wanted",
       {UnixFolder("Top/"), UnixFile("Top/f", "file"), UnixFile("Top/f/g", "below a file"),
        UnixFolder("Top/h/"), UnixFile("Top/h", "over a folder")}},
      {"a lifted name inside the top folder's own name",
       {UnixFolder("Top/"), UnixFile("Top/Top/f", "deep"), UnixFile("Top/f", "shallow"),
        UnixFolder("Top/Top/"), UnixFile("Top/Top/g", "g")}},
      {"no top folder, names cut mid-part",
       {UnixFile("ab", "first"), UnixFile("abc/x", "x"), UnixFile("abcd", "d"), UnixFolder("Dir1/"),
        UnixFile("Dir1/b.txt", "b"), UnixFile("abcde../evil.txt", "cut")}},
      {"names outside the top folder",
       {UnixFolder("Top/"), UnixFile("Other/a", "a"), UnixFile("sub/b", "b"),
        UnixFolder("Top/sub/"), UnixFile("Top/sub/b", "lifted b")}},
      {"more folders than stay open", manyFolders},
      {"entries across and beyond the read-ahead",
       {UnixFolder("Top/"), UnixFile("Top/big/a.bin", Noise(700000, 1)), storedNoise,
        UnixFile("Top/big/c.bin", Noise(2500000, 3)), UnixFile("Top/small", "s")}},
      {"damaged data after good entries",
       {UnixFolder("Top/"), UnixFile("Top/a", "a"),
        [] {
          // The stream inflates correctly to the declared 100 bytes, so the wrong CRC alone makes
          // it fail, after the data has been produced.
          ZipItem bad = UnixFile("Top/d/bad", thtest::Deflate(std::string(100, 'z')));
          bad.raw = true;
          bad.crc = 1;
          bad.declaredSize = 100;
          return bad;
        }(),
        UnixFile("Top/after", "never")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = thtest::ZipBytes(c.items);
    fqtest::TempDir expectedRoot;
    const UnpackResult expected = UnpackStepByStep(bytes, expectedRoot.path());
    RemoveTop(expectedRoot.path(), expected);
    const std::map<std::string, std::string> expectedTree = Snapshot(expectedRoot.path());
    // An empty reference would also match an unpacker that wrote nothing.
    ASSERT_FALSE(expectedTree.empty());

    fqtest::TempDir memoryRoot;
    std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(bytes);
    ASSERT_TRUE(zip);
    const UnpackResult fromMemory = unpackArchive(*zip, memoryRoot.path());
    zip.reset();
    WriteFile(work_ / "a.zip", bytes);
    fqtest::TempDir fileRoot;
    const UnpackResult fromFile = unpackArchive(work_ / "a.zip", fileRoot.path());
    for (const UnpackResult& got : {fromMemory, fromFile}) {
      EXPECT_EQ(expected.result, got.result) << ZipResultText(got.result);
      EXPECT_EQ(expected.top, got.top);
      EXPECT_EQ(expected.failedEntry, got.failedEntry);
    }
    RemoveTop(memoryRoot.path(), fromMemory);
    RemoveTop(fileRoot.path(), fromFile);
    EXPECT_EQ(expectedTree, Snapshot(memoryRoot.path()));
    EXPECT_EQ(expectedTree, Snapshot(fileRoot.path()));
  }
}

TEST_F(UnpackTest, TheWriteLimitRefusesAnArchiveDeclaringMoreBeforeWritingAnything) {
  const std::vector<ZipItem> items = {UnixFolder("Top/"),
                                      UnixFile("Top/a.bin", std::string(3000, 'a')),
                                      UnixFile("Top/b.bin", std::string(2000, 'b'))};
  UnpackOptions options;
  // The files declare 3000 + 2000 = 5000 bytes, so this limit is one short, and the sum alone is
  // enough to refuse. The limit is inclusive: exactly 5000 is accepted below.
  options.maxBytes = 4999;
  EXPECT_EQ(ZipResult::kTooLarge, Unpack(items, options).result);
  EXPECT_TRUE(Tree().empty());

  options.maxBytes = 5000;
  // The bytes outlive the archives read from them.
  const std::string bytes = thtest::ZipBytes(items);
  std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(bytes);
  ASSERT_TRUE(zip);
  EXPECT_EQ(5000u, zip->DeclaredBytes());
  EXPECT_TRUE(unpackArchive(*zip, root_.path(), options).ok());
  EXPECT_EQ(5000u, zip->BytesWritten());

  // Each extraction on its own is held to what is left of the limit too.
  std::unique_ptr<ZipArchive> again = ZipArchive::OpenMemory(bytes);
  ASSERT_EQ(ZipResult::kOk, again->SetRoot(work_.path()));
  // No total is checked here, so the first file's 3000 bytes fit within 4000 and leave 1000. The
  // second needs 2000 and is refused without leaving a file behind.
  again->SetWriteLimit(4000);
  EXPECT_EQ(ZipResult::kOk, again->Extract(1, "a.bin"));
  EXPECT_EQ(ZipResult::kTooLarge, again->Extract(2, "b.bin"));
  EXPECT_FALSE(fs::exists(work_ / "b.bin"));
}

TEST_F(UnpackTest, StopsWhenCancelled) {
  std::atomic<bool> cancel{false};
  UnpackOptions options;
  options.cancel = &cancel;
  std::vector<std::uint64_t> seen;
  // The count of 4 includes the folder. Raising the flag in the callback for entry 1 already stops
  // that entry, so "a" is absent from the root and entry 2 is never announced.
  options.onEntry = [&](std::uint64_t index, std::uint64_t count) {
    seen.push_back(index);
    EXPECT_EQ(4u, count);
    if (index == 1)
      cancel = true;
  };
  EXPECT_EQ(ZipResult::kCancelled,
            Unpack({UnixFolder("Top/"), UnixFile("Top/a", std::string(1 << 20, 'a')),
                    UnixFile("Top/b", "b"), UnixFile("Top/c", "c")},
                   options)
                .result);
  EXPECT_EQ((std::vector<std::uint64_t>{0, 1}), seen);
  EXPECT_FALSE(fs::exists(root_ / "a"));
  EXPECT_FALSE(fs::exists(root_ / "b"));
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
  // Indexes run from 0 to the count less one, so 2 is the first bad one.
  EXPECT_EQ(ZipResult::kBadIndex, zip->Describe(2, entry));
  // Describing works without a root, but extracting needs SetRoot first.
  EXPECT_EQ(ZipResult::kNoRoot, zip->Extract(1, "x.txt"));

  fqtest::TempDir root;
  ASSERT_EQ(ZipResult::kOk, zip->SetRoot(root.path()));
  // The missing folder "a" is created on the way. The name passed in is used instead of the one
  // stored in the archive, and it is checked for safety as well.
  EXPECT_EQ(ZipResult::kOk, zip->Extract(1, "a/x.txt"));
  EXPECT_EQ("hello", ReadFile(root / "a/x.txt"));
  EXPECT_EQ(ZipResult::kUnsafeName, zip->Extract(1, "a/../../x.txt"));
  EXPECT_EQ(ZipResult::kOk, zip->Move("a/x.txt", "y.txt"));
  EXPECT_EQ(ZipResult::kOk, zip->Extract(1, "a/x.txt"));
  // A move never overwrites: y.txt exists from the first move, so the newly extracted file stays
  // at its old name.
  EXPECT_EQ(ZipResult::kCannotCreate, zip->Move("a/x.txt", "y.txt"));
  EXPECT_EQ((std::vector<std::string>{"a/", "a/x.txt", "y.txt"}), thtest::ListTree(root.path()));

  ZipResult why = ZipResult::kOk;
  // The text starts like a local header but has no end record, so there is no directory to read.
  EXPECT_FALSE(ZipArchive::OpenMemory("PK\x03\x04 not really", &why));
  EXPECT_EQ(ZipResult::kBadArchive, why);
  EXPECT_FALSE(ZipArchive::Open(dir / "absent.zip"));
  // The same archive from a file.
  std::unique_ptr<ZipArchive> file = ZipArchive::Open(dir / "a.zip");
  ASSERT_TRUE(file);
  EXPECT_EQ(2u, file->EntryCount());
}

TEST(RemoveFolderTree, DeletesDepthFirstAndLeavesLinkTargets) {
  fqtest::TempDir dir;
  fs::create_directories(dir / "t/a/b");
  fs::create_directories(dir / "kept");
  WriteFile(dir / "t/a/b/f", "1");
  WriteFile(dir / "t/g", "2");
  WriteFile(dir / "kept/h", "3");
  // The link itself must go, or its parent could not be removed, while the folder it points to
  // must keep its file.
  fs::create_directory_symlink(dir / "kept", dir / "t/link");
  RemoveResult result = removeFolderTree(dir / "t");
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(fs::exists(dir / "t"));
  EXPECT_EQ("3", ReadFile(dir / "kept/h"));
}

}  // namespace
}  // namespace toolharbor
