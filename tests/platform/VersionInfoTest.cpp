/*
 * Checks ReadVersionInfo, which looks for a version note in an ELF file and fills a VersionInfo,
 * returning 0 or an errno value. One note is read from this test program itself, which carries it
 * through VQ_VERSION_NOTE. The other files are built in memory: SampleNote gives a valid note,
 * NoteBytes its raw bytes, and MakeElf wraps them in a small ELF file. The tests then damage a
 * note, a header field or the length and expect EBADMSG.
 */
#include "VersionInfo.h"
#include "VersionNote.h"

#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

// Goes into this executable, and the first test expects exactly these values, so the two must
// change together.
VQ_VERSION_NOTE(1, 2, 3, 4, "1.2.3.4 test", "Vaveradad 微电子");

namespace platform {
namespace {

using fqtest::ReadFile;
using fqtest::WriteFile;

// Writes the value at a byte offset in the host's byte order, growing the string with zeros if it
// is too short. The type T sets how many bytes are written, so callers name it where a literal
// would be an int.
template <typename T>
void Put(std::string& bytes, std::size_t offset, T value) {
  if (bytes.size() < offset + sizeof value)
    bytes.resize(offset + sizeof value);
  // Copied bytewise, as the offset need not be aligned for T.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A minimal ELF64 relocatable file: a null section, the section names and,
// when `section` is not empty, a section of that name holding `contents`.
std::string MakeElf(const std::string& section, const std::string& contents) {
  // 11 bytes: a NUL, the nine characters of ".shstrtab" and its NUL. That name thus starts at
  // index 1, and the section's own name at 11.
  std::string names = std::string("\0.shstrtab\0", 11);
  const std::uint32_t nameOfSection = static_cast<std::uint32_t>(names.size());
  names += section + '\0';
  std::string elf(64, '\0');
  // The ELF magic, then 64-bit, little-endian and version 1. The literal is split because "\x7fE"
  // would be read as one longer hex escape.
  std::memcpy(elf.data(),
              "\x7f"
              "ELF\x02\x01\x01",
              7);
  Put<std::uint16_t>(elf, 16, 1);   // relocatable
  Put<std::uint16_t>(elf, 18, 62);  // x86-64
  Put<std::uint32_t>(elf, 20, 1);
  Put<std::uint16_t>(elf, 52, 64);
  const std::uint64_t namesAt = elf.size();
  elf += names;
  // Notes are aligned to 4 bytes, and the section headers further down to 8.
  while (elf.size() % 4)
    elf += '\0';
  const std::uint64_t contentsAt = elf.size();
  elf += contents;
  while (elf.size() % 8)
    elf += '\0';
  const std::uint64_t headersAt = elf.size();
  const std::uint16_t count = section.empty() ? 2 : 3;
  // The new bytes are zero, which already makes header 0 the null section that ELF requires.
  elf.resize(headersAt + 64 * count, '\0');
  auto header = [&](int i, std::uint32_t name, std::uint32_t type, std::uint64_t at,
                    std::uint64_t size) {
    const std::size_t h = headersAt + 64 * i;
    // The parameter types fix the widths: 4 bytes for name and type, 8 for file offset and size,
    // as in an ELF64 section header.
    Put(elf, h + 0, name);
    Put(elf, h + 4, type);
    Put(elf, h + 24, at);
    Put(elf, h + 32, size);
  };
  header(1, 1, 3 /* SHT_STRTAB */, namesAt, names.size());
  if (!section.empty())
    header(2, nameOfSection, 7 /* SHT_NOTE */, contentsAt, contents.size());
  // Where the section headers start, then the size of one, their count, and the index of the
  // section that holds the names.
  Put<std::uint64_t>(elf, 40, headersAt);
  Put<std::uint16_t>(elf, 58, 64);
  Put<std::uint16_t>(elf, 60, count);
  Put<std::uint16_t>(elf, 62, 1);
  return elf;
}

std::string NoteBytes(const platform::VersionNote& note) {
  return std::string(reinterpret_cast<const char*>(&note), sizeof note);
}

platform::VersionNote SampleNote() {
  // The name size is 3, for "VQ" and its NUL, while the field is padded to 4 bytes.
  platform::VersionNote note{3,
                             sizeof(platform::VersionNoteData),
                             platform::kVersionNoteType,
                             {'V', 'Q', 0, 0},
                             {platform::kVersionNoteMagic,
                              sizeof(platform::VersionNoteData),
                              {9, 8, 7, 6},
                              "9.8.7.6",
                              "Maker"}};
  return note;
}

TEST(VersionInfo, ReadsTheNoteEmbeddedInThisProgram) {
  const std::filesystem::path self = platform::CurrentExecutablePath();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(self.is_absolute());
  VersionInfo info;
  ASSERT_EQ(ReadVersionInfo(self, info), 0);
  EXPECT_EQ(info.numbers, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(info.productVersion, "1.2.3.4 test");
  EXPECT_EQ(info.companyName, "Vaveradad 微电子");
}

TEST(VersionInfo, ReadsANoteAmongOthersInABuiltFile) {
  fqtest::TempDir dir;
  // A foreign note first, then ours.
  std::string notes;
  // Name size, data size and type of the foreign note. With the 8 bytes that follow it takes 20
  // bytes, so the reader must step by these sizes to reach ours.
  Put<std::uint32_t>(notes, 0, 4);
  Put<std::uint32_t>(notes, 4, 4);
  Put<std::uint32_t>(notes, 8, 1);
  notes += std::string("GNU\0\x01\x02\x03\x04", 8);
  notes += NoteBytes(SampleNote());
  WriteFile(dir / "lib.so", MakeElf(platform::kVersionNoteSection, notes));
  VersionInfo info;
  ASSERT_EQ(ReadVersionInfo(dir / "lib.so", info), 0);
  EXPECT_EQ(info.numbers, (std::array<std::uint16_t, 4>{9, 8, 7, 6}));
  EXPECT_EQ(info.productVersion, "9.8.7.6");
  EXPECT_EQ(info.companyName, "Maker");
}

TEST(VersionInfo, FilesWithoutValidVersionData) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each copy differs from a valid note in one respect, so a failure points at the check that is
  // missing.
  platform::VersionNote badMagic = SampleNote();
  badMagic.data.magic = 0x12345678;
  platform::VersionNote badSize = SampleNote();
  badSize.data.size = 12;
  platform::VersionNote unterminated = SampleNote();
  // Fills the whole field, so reading it as a C string would run past its end.
  std::memset(unterminated.data.companyName, 'x', sizeof unterminated.data.companyName);
  platform::VersionNote otherType = SampleNote();
  otherType.type = 1;
  const std::string good = NoteBytes(SampleNote());

  const Case cases[] = {
      {"no note section", MakeElf("", "")},
      {"other section", MakeElf(".note.gnu.build-id", good)},
      {"empty note section", MakeElf(platform::kVersionNoteSection, "")},
      {"wrong magic", MakeElf(platform::kVersionNoteSection, NoteBytes(badMagic))},
      {"wrong record size", MakeElf(platform::kVersionNoteSection, NoteBytes(badSize))},
      {"text without NUL", MakeElf(platform::kVersionNoteSection, NoteBytes(unterminated))},
      {"other note type", MakeElf(platform::kVersionNoteSection, NoteBytes(otherType))},
      {"note cut short", MakeElf(platform::kVersionNoteSection, good.substr(0, 100))},
      {"not an ELF file", "[SETTING]\nLanguageID=1\n"},
      {"empty file", ""},
  };
  fqtest::TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "file", c.bytes);
    VersionInfo info;
    // A marker: on failure the caller's object must stay as it was.
    info.productVersion = "untouched";
    EXPECT_EQ(ReadVersionInfo(dir / "file", info), EBADMSG) << c.name;
    EXPECT_EQ(info.productVersion, "untouched") << c.name;
  }
}

TEST(VersionInfo, TruncatedProgramFiles) {
  const std::string self = ReadFile(platform::CurrentExecutablePath());
  ASSERT_GT(self.size(), 4096u);
  fqtest::TempDir dir;
  // Shorter than the magic, one byte short of the ELF header, the header alone, half the file, and
  // all but the last byte.
  for (std::size_t size :
       {std::size_t{3}, std::size_t{63}, std::size_t{64}, self.size() / 2, self.size() - 1}) {
    WriteFile(dir / "cut", self.substr(0, size));
    VersionInfo info;
    EXPECT_EQ(ReadVersionInfo(dir / "cut", info), EBADMSG) << size;
  }
}

TEST(VersionInfo, SectionOffsetsOutsideTheFile) {
  std::string elf = MakeElf(platform::kVersionNoteSection, NoteBytes(SampleNote()));
  std::uint64_t headersAt;
  // Reads back where MakeElf put the section headers, so the fields to damage can be found from
  // there.
  std::memcpy(&headersAt, elf.data() + 40, 8);
  fqtest::TempDir dir;
  VersionInfo info;

  std::string farNote = elf;  // the note's data lies past the end
  Put<std::uint64_t>(farNote, headersAt + 2 * 64 + 24, 1ull << 40);
  WriteFile(dir / "f", farNote);
  EXPECT_EQ(ReadVersionInfo(dir / "f", info), EBADMSG);

  std::string hugeCount = elf;  // more section headers than the file holds
  // 65520 headers of 64 bytes would take about 4 MB.
  Put<std::uint16_t>(hugeCount, 60, 0xFFF0);
  WriteFile(dir / "f", hugeCount);
  EXPECT_EQ(ReadVersionInfo(dir / "f", info), EBADMSG);

  std::string badNames = elf;  // names index past the table
  // The file has sections 0 to 2 only.
  Put<std::uint16_t>(badNames, 62, 7);
  WriteFile(dir / "f", badNames);
  EXPECT_EQ(ReadVersionInfo(dir / "f", info), EBADMSG);

  std::string hugeSize = elf;  // names section size beyond the file
  // The names start at offset 64, so adding this size wraps around to 63 in 64 bits. A plain test
  // of offset plus size against the file's length would let it pass.
  Put<std::uint64_t>(hugeSize, headersAt + 64 + 32, ~0ull);
  WriteFile(dir / "f", hugeSize);
  EXPECT_EQ(ReadVersionInfo(dir / "f", info), EBADMSG);
}

TEST(VersionInfo, MissingFileAndFolder) {
  fqtest::TempDir dir;
  VersionInfo info;
  // A missing file and a folder keep their own errors, apart from the EBADMSG of a file without
  // version data.
  EXPECT_EQ(ReadVersionInfo(dir / "Vantic.so", info), ENOENT);
  EXPECT_EQ(ReadVersionInfo(dir.path(), info), EISDIR);
}

}  // namespace
}  // namespace platform
