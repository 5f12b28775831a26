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
// once kept the unpacker walking "missing" entries for ever; such an archive
// is now refused when it is opened.
TEST(UnpackFuzzRegression, ClaimedEntryCountBeyondTheDirectoryIsRefused) {
  const struct {
    std::uint64_t count;
    bool zip64;
  } cases[] = {{std::uint64_t{1} << 40, true}, {0xFFFE, false}, {3, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string bytes = ArchiveClaiming(c.count, c.zip64);
    ASSERT_FALSE(bytes.empty());
    ZipResult why = ZipResult::kOk;
    std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(bytes, &why);
    if (c.count == 2) {
      // The honest count, through zip64 records.
      ASSERT_TRUE(zip);
      EXPECT_EQ(2u, zip->EntryCount());
      fqtest::TempDir root;
      EXPECT_EQ("Top/", unpackArchive(*zip, root.path()).top);
      EXPECT_EQ("hello", thtest::ReadFile(root / "x.txt"));
    } else {
      EXPECT_FALSE(zip);
      EXPECT_EQ(ZipResult::kBadArchive, why);
    }
  }
}

// A central directory that cannot even be entered is refused too.
TEST(UnpackFuzzRegression, UnreadableCentralDirectoryIsRefused) {
  std::string bytes = ArchiveClaiming(2, false);
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(ZipArchive::OpenMemory(bytes));
  const std::size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(std::string::npos, central);
  bytes[central + 2] = 'X';
  EXPECT_FALSE(ZipArchive::OpenMemory(bytes));
  fqtest::TempDir dir;
  fqtest::TempDir root;
  thtest::WriteFile(dir / "a.zip", bytes);
  const UnpackResult result = unpackArchive(dir / "a.zip", root.path());
  EXPECT_EQ(ZipResult::kBadArchive, result.result);
  EXPECT_TRUE(fs::is_empty(root.path()));
}

}  // namespace
}  // namespace toolharbor
