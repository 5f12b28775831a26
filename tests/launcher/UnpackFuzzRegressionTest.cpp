#include "Unpack.h"

#include <gtest/gtest.h>

#include "LauncherTestSupport.h"
#include "TempDir.h"

#include <cstdint>
#include <string>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;

void PutLe(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[at + i] = static_cast<char>(value >> (8 * i));
}

std::string Le(std::uint64_t value, int width) {
  std::string out(static_cast<std::size_t>(width), '\0');
  PutLe(out, 0, value, width);
  return out;
}

// A two-entry archive whose end records claim `count` entries: with `zip64`
// through a zip64 end record and locator, else in the classic record.
std::string ArchiveClaiming(std::uint64_t count, bool zip64) {
  fqtest::TempDir dir;
  thtest::WriteZip(dir / "a.zip",
                   {thtest::UnixFolder("Top/"), thtest::UnixFile("Top/x.txt", "hello")});
  std::string bytes = thtest::ReadFile(dir / "a.zip");
  const std::size_t end = bytes.size() - 22;  // no archive comment
  if (bytes.compare(end, 4, "PK\x05\x06") != 0)
    return {};
  if (!zip64) {
    PutLe(bytes, end + 8, count, 2);
    PutLe(bytes, end + 10, count, 2);
    return bytes;
  }
  const std::uint64_t size = static_cast<unsigned char>(bytes[end + 12]) |
                             static_cast<unsigned char>(bytes[end + 13]) << 8;
  const std::uint64_t offset = static_cast<unsigned char>(bytes[end + 16]) |
                               static_cast<unsigned char>(bytes[end + 17]) << 8;
  const std::string record = std::string("PK\x06\x06", 4) + Le(44, 8) + Le(45, 2) + Le(45, 2) +
                             Le(0, 4) + Le(0, 4) + Le(count, 8) + Le(count, 8) + Le(size, 8) +
                             Le(offset, 8);
  const std::string locator = std::string("PK\x06\x07", 4) + Le(0, 4) + Le(end, 8) + Le(1, 4);
  std::string classic = bytes.substr(end);
  PutLe(classic, 8, 0xFFFF, 2);
  PutLe(classic, 10, 0xFFFF, 2);
  PutLe(classic, 12, 0xFFFFFFFF, 4);
  PutLe(classic, 16, 0xFFFFFFFF, 4);
  return bytes.substr(0, end) + record + locator + classic;
}

// End records that claim far more entries than the central directory holds
// once kept the unpacker walking "missing" entries for ever.
TEST(UnpackFuzzRegression, ClaimedEntryCountShrinksToTheEntriesPresent) {
  const struct {
    std::uint64_t count;
    bool zip64;
  } cases[] = {{std::uint64_t{1} << 40, true}, {0xFFFE, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string bytes = ArchiveClaiming(c.count, c.zip64);
    ASSERT_FALSE(bytes.empty());
    std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(bytes);
    ASSERT_TRUE(zip);
    ASSERT_EQ(c.count, zip->EntryCount());
    ZipEntry entry;
    EXPECT_EQ(ZipResult::kBadArchive, zip->Describe(7, entry));
    ASSERT_EQ(2u, zip->EntryCount());
    ASSERT_EQ(ZipResult::kOk, zip->Describe(1, entry));
    EXPECT_EQ("Top/x.txt", entry.name);
    EXPECT_EQ(ZipResult::kBadIndex, zip->Describe(2, entry));

    fqtest::TempDir root;
    std::unique_ptr<ZipArchive> fresh = ZipArchive::OpenMemory(bytes);
    ASSERT_TRUE(fresh);
    EXPECT_EQ("Top/", unpackArchive(*fresh, root.path()));
    EXPECT_EQ("hello", thtest::ReadFile(root / "x.txt"));
  }
}

// A central directory that cannot even be entered leaves no entries.
TEST(UnpackFuzzRegression, UnreadableCentralDirectoryHasNoEntries) {
  std::string bytes = ArchiveClaiming(1000, false);
  ASSERT_FALSE(bytes.empty());
  const std::size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(std::string::npos, central);
  bytes[central + 2] = 'X';
  std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(bytes);
  ASSERT_TRUE(zip);
  fqtest::TempDir root;
  EXPECT_EQ("", unpackArchive(*zip, root.path()));
  EXPECT_EQ(0u, zip->EntryCount());
  EXPECT_TRUE(fs::is_empty(root.path()));
}

}  // namespace
}  // namespace toolharbor
