/*
 * Checks reading and writing of INI-style profile files, both through a parsed PrivateProfile and
 * through the free functions that take a file path. The read tests parse text in memory or load it
 * once, then look up values with a fallback and a buffer size. The write tests change one key on
 * disk and compare the whole file, so neighbouring lines, remarks and line ends are covered too.
 * Tests that touch the disk work in a temporary folder of their own, apart from one path under
 * /proc, and so do not depend on each other.
 */
#include "PrivateProfile.h"

#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace platform {
namespace {

using fqtest::ReadFile;
using fqtest::WriteFile;

// Mixes LF and CRLF line ends in one text and holds two sections whose names differ in letter case
// alone, [Writer] and [writer], so that a lookup has to settle on one of them. Several tests read
// it, so a changed line can alter the expectations of more than one.
const char kSample[] =
    "; tools catalogue\n"
    "[Vaveradad_ToolsLine]\n"
    "Version=1.2.3\n"
    "  Line01 =  Motor Drivers  \n"
    "Line02=\n"
    "[ Motor Drivers ]\n"
    "Tools01=Writer\n"
    ";Tools02=Commented\n"
    "[Writer]\r\n"
    "Vaveradad_Version=2.1.0\r\n"
    "Vaveradad_URL = http://host/a.zip ; not a comment\r\n"
    "Quoted=\"with quotes\"\n"
    "EqualsInValue=a=b\n"
    "no equals sign here\n"
    "Number=  -42xyz\n"
    "Plus=+17\n"
    "Text=abc\n"
    "Huge=99999999999\n"
    "Dup=first\n"
    "DUP=second\n"
    "[writer]\n"
    "Vaveradad_Version=from the second section\n"
    "Other=only in the second section\n";

// An expected "Fail" is the fallback handed to GetString and so means not found. This keeps a
// missing key apart from one that is present with an empty value, which gives "".
struct ReadCase {
  const char* section;
  const char* key;
  const char* expected;
};

TEST(PrivateProfileRead, ReadingRules) {
  const PrivateProfile p = PrivateProfile::Parse(kSample);
  const ReadCase cases[] = {
      {"Vaveradad_ToolsLine", "Version", "1.2.3"},
      {"vaveradad_toolsline", "VERSION", "1.2.3"},         // letter case
      {"Vaveradad_ToolsLine", "Line01", "Motor Drivers"},  // blanks around name and value
      {"Vaveradad_ToolsLine", " Line01\t", "Motor Drivers"},
      {"Vaveradad_ToolsLine", "Line02", ""},      // present but empty
      {"Vaveradad_ToolsLine", "Line03", "Fail"},  // missing key
      {"Motor Drivers", "Tools01", "Writer"},     // blanks inside [ ]
      {"  motor drivers ", "tools01", "Writer"},  // blanks in the name asked for
      {"Motor Drivers", "Tools02", "Fail"},       // commented out
      {"Missing", "Version", "Fail"},             // missing section
      {"Writer", "Vaveradad_Version ", "2.1.0"},  // trailing blank asked for, CRLF file
      {"Writer", "Vaveradad_URL", "http://host/a.zip ; not a comment"},
      {"Writer", "Quoted", "\"with quotes\""},     // quotes are kept
      {"Writer", "EqualsInValue", "a=b"},          // first '=' splits
      {"Writer", "no equals sign here", "Fail"},   // not a key line
      {"Writer", "Dup", "first"},                  // first key wins
      {"Writer", "Other", "Fail"},                 // a repeated section is ignored
      {"Vaveradad_ToolsLine", "Tools01", "Fail"},  // keys belong to their section
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(p.GetString(c.section, c.key, "Fail", 256), c.expected)
        << "[" << c.section << "] " << c.key;
  }
  EXPECT_TRUE(p.HasSection("WRITER"));
  EXPECT_TRUE(p.HasSection("motor drivers"));
  // Tools01 exists as a key, and key names do not count as sections.
  EXPECT_FALSE(p.HasSection("Tools01"));
}

// A header ends at the first ']'; a line starting with '[' is a header
// even without one.
TEST(PrivateProfileRead, SectionHeaders) {
  const struct {
    const char* header;
    const char* name;
  } cases[] = {
      {"[SETTING]", "SETTING"},
      {"[SETTING] ; note [v2]", "SETTING"},
      {"[SETTING]; note", "SETTING"},
      {"[SETTING", "SETTING"},
      {"  [ SETTING \t", "SETTING"},
      {"[SETTING]]", "SETTING"},
      {"[a]b]", "a"},
      {"[[x]]", "[x"},
  };
  // Both line ends are tried because an unclosed header runs to the end of its line: a '\r' left
  // on it would become part of the section name and the lookup would miss.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    for (const char* eol : {"\n", "\r\n"}) {
      const PrivateProfile p = PrivateProfile::Parse(std::string(c.header) + eol + "K=v" + eol);
      EXPECT_EQ(p.GetString(c.name, "K", "Fail", 256), "v");
      EXPECT_TRUE(p.HasSection(c.name));
    }
  }
  // An unclosed header ends the section before it.
  const PrivateProfile p = PrivateProfile::Parse("[A]\nK=1\n[B\nK=2\n");
  EXPECT_EQ(p.GetString("A", "K", "Fail", 256), "1");
  EXPECT_EQ(p.GetString("B", "K", "Fail", 256), "2");
}

TEST(PrivateProfileRead, Integers) {
  const PrivateProfile p = PrivateProfile::Parse(kSample);
  // The leading number counts and the rest is ignored, so "-42xyz" gives -42. A key that is
  // present without digits, or with an empty value, gives 0 and not the fallback 5; the fallback
  // is for a missing key.
  EXPECT_EQ(p.GetInt("Writer", "Number", 5), -42);
  EXPECT_EQ(p.GetInt("Writer", "Plus", 5), 17);
  EXPECT_EQ(p.GetInt("Writer", "Text", 5), 0);
  EXPECT_EQ(p.GetInt("Vaveradad_ToolsLine", "Line02", 5), 0);
  EXPECT_EQ(p.GetInt("Writer", "Missing", -1), -1);
  EXPECT_EQ(p.GetInt("Writer", "Huge", 0), 2147483647);  // stops at the largest int
}

TEST(PrivateProfileRead, ValuesAreCutToTheBuffer) {
  const std::string value(300, 'x');
  const PrivateProfile p = PrivateProfile::Parse("[S]\nK=" + value + "\n");
  // The size includes room for a closing null, as with a C buffer: 256 leaves 255 bytes of value.
  // Sizes 1 and 0 leave none and both give an empty string.
  EXPECT_EQ(p.GetString("S", "K", "", 256), value.substr(0, 255));
  EXPECT_EQ(p.GetString("S", "K", "", 260), value.substr(0, 259));
  EXPECT_EQ(p.GetString("S", "K", "", 1000), value);
  EXPECT_EQ(p.GetString("S", "K", "", 1), "");
  EXPECT_EQ(p.GetString("S", "K", "", 0), "");
  // The fallback is cut the same way.
  EXPECT_EQ(p.GetString("S", "Missing", "Fail", 3), "Fa");
}

TEST(PrivateProfileRead, CutNeverSplitsAUtf8Character) {
  // 84 three-byte characters: 252 bytes, then "中" would need bytes 253..255.
  std::string value;
  for (int i = 0; i < 100; ++i)
    value += "中";
  const PrivateProfile p = PrivateProfile::Parse("[S]\nK=" + value + "\n");
  EXPECT_EQ(p.GetString("S", "K", "", 256).size(), 255u);  // 85 characters fit exactly
  EXPECT_EQ(p.GetString("S", "K", "", 255).size(), 252u);  // the 85th would be split
  // Size 3 leaves two bytes, one short of the character, so nothing is returned rather than a
  // broken piece. Size 4 is the smallest that holds it.
  EXPECT_EQ(p.GetString("S", "K", "", 3), "");
  EXPECT_EQ(p.GetString("S", "K", "", 4), "中");
}

TEST(PrivateProfileRead, ByteOrderMarkAndMissingFile) {
  const PrivateProfile p = PrivateProfile::Parse("\xEF\xBB\xBF[S]\nK=v\n");
  EXPECT_EQ(p.GetString("S", "K", "Fail", 256), "v");

  fqtest::TempDir dir;
  // A file that does not exist reads like an empty one: lookups give the fallback and no error is
  // raised.
  EXPECT_EQ(GetProfileString(dir / "none.ini", "S", "K", "Fail", 256), "Fail");
  EXPECT_EQ(GetProfileInt(dir / "none.ini", "S", "K", -1), -1);
  EXPECT_FALSE(PrivateProfile::Load(dir / "none.ini").HasSection("S"));
}

TEST(PrivateProfileRead, LargeCatalogueThroughOneLoad) {
  // 99 lines of 99 tools, each with its own section, read the way the
  // catalogue reader does. It must give every value back.
  std::string text = "[Vaveradad_ToolsLine]\nVersion=9\n";
  // The longest piece, "[T99_99]\nVaveradad_Version=99.99\n", takes 33 bytes, so no line is cut.
  char buf[128];
  for (int l = 1; l <= 99; ++l) {
    snprintf(buf, sizeof buf, "Line%02d=L%d\n", l, l);
    text += buf;
  }
  for (int l = 1; l <= 99; ++l) {
    snprintf(buf, sizeof buf, "[L%d]\n", l);
    text += buf;
    for (int t = 1; t <= 99; ++t) {
      snprintf(buf, sizeof buf, "Tools%02d=T%d_%d\n", t, l, t);
      text += buf;
    }
  }
  // The tool sections follow after all the line sections, which makes 1 + 99 + 9801 sections in
  // one file. A lookup that read the file anew each time would repeat that work for nearly twenty
  // thousand calls, hence the single Load below.
  for (int l = 1; l <= 99; ++l) {
    for (int t = 1; t <= 99; ++t) {
      snprintf(buf, sizeof buf, "[T%d_%d]\nVaveradad_Version=%d.%d\n", l, t, l, t);
      text += buf;
    }
  }
  fqtest::TempDir dir;
  WriteFile(dir / "tools_version.ini", text);
  const PrivateProfile p = PrivateProfile::Load(dir / "tools_version.ini");
  int found = 0;
  for (int l = 1; l <= 99; ++l) {
    snprintf(buf, sizeof buf, "Line%02d", l);
    // Each value read names the section to read next. Line03 gives "L3", Tools07 in [L3] gives
    // "T3_7", and the version in [T3_7] is "3.7".
    const std::string line = p.GetString("Vaveradad_ToolsLine", buf, "Fail", 256);
    for (int t = 1; t <= 99; ++t) {
      snprintf(buf, sizeof buf, "Tools%02d", t);
      const std::string tool = p.GetString(line, buf, "Fail", 256);
      // The buffer can be reused for the expected version because the tool name is already held in
      // a string of its own.
      snprintf(buf, sizeof buf, "%d.%d", l, t);
      // The key is asked for with a trailing blank, so every one of these lookups also relies on
      // names being trimmed. Matches are counted instead of checked one by one, which keeps a
      // general failure to a single message.
      if (p.GetString(tool, "Vaveradad_Version ", "Fail", 256) == buf)
        ++found;
    }
  }
  EXPECT_EQ(found, 99 * 99);
}

// The texts before and after are complete file contents, compared byte for byte.
struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

TEST(PrivateProfileWrite, WriteRules) {
  const WriteCase cases[] = {
      {"creates a missing file", nullptr, "SETTING", "LanguageID", "1",
       "[SETTING]\nLanguageID=1\n"},
      {"replaces in place, keeps the key's spelling and other lines",
       "; settings\n[setting]\n  languageid = 0 \nPartNo=X\n\n[Other]\nA=1\n", "SETTING",
       "LanguageID", "1", "; settings\n[setting]\nlanguageid=1\nPartNo=X\n\n[Other]\nA=1\n"},
      {"adds a key at the end of its section, before blank lines",
       "[SETTING]\nLanguageID=0\n; note\n\n[Other]\nA=1\n", "SETTING", "PartNo", "MX01",
       "[SETTING]\nLanguageID=0\n; note\nPartNo=MX01\n\n[Other]\nA=1\n"},
      {"adds a key to the last section of a file without final line break",
       "[A]\nx=1\n[SETTING]\nLanguageID=0", "setting", "PartNo", "P",
       "[A]\nx=1\n[SETTING]\nLanguageID=0\nPartNo=P\n"},
      {"appends a missing section", "[A]\nx=1", "SETTING", "K", "v", "[A]\nx=1\n[SETTING]\nK=v\n"},
      {"keeps CRLF line ends", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
      {"replaces only the first of repeated keys", "[A]\nk=1\nK=2\n[a]\nk=3\n", "A", "k", "9",
       "[A]\nk=9\nK=2\n[a]\nk=3\n"},
      {"ignores a commented-out key", "[A]\n;k=1\n", "A", "k", "2", "[A]\n;k=1\nk=2\n"},
      {"trims blanks of names and value", "[A]\nk=1\n", " A ", " k ", " v w ", "[A]\nk=v w\n"},
      {"writes an empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
      {"finds a header with a remark after it", "[SETTING] ; note [v2]\nPartNo=X\n", "SETTING",
       "LanguageID", "1", "[SETTING] ; note [v2]\nPartNo=X\nLanguageID=1\n"},
      {"finds an unclosed header", "[SETTING\nPartNo=X\n[Other]\nA=1\n", "SETTING", "PartNo", "Y",
       "[SETTING\nPartNo=Y\n[Other]\nA=1\n"},
  };
  for (const WriteCase& c : cases) {
    // A fresh folder for each row keeps one row's file from being the starting point of the next,
    // which matters most for the row that expects no file.
    fqtest::TempDir dir;
    const auto file = dir / "FlashQuill.ini";
    if (c.before != nullptr)
      WriteFile(file, c.before);
    EXPECT_TRUE(WriteProfileString(file, c.section, c.key, c.value)) << c.name;
    EXPECT_EQ(ReadFile(file), c.after) << c.name;
    // What was written reads back.
    EXPECT_EQ(GetProfileString(file, c.section, c.key, "Fail", 260),
              PrivateProfile::Parse(c.after).GetString(c.section, c.key, "?", 260))
        << c.name;
  }
}

// Each of these would change meaning on the next read: a line break starts a new line, '=' in a
// key moves the split, a leading ';' makes a remark, and ']' ends the header early. An empty
// section or key name is refused as well.
TEST(PrivateProfileWrite, RefusesWhatCouldNotBeReadBack) {
  fqtest::TempDir dir;
  const auto file = dir / "a.ini";
  EXPECT_FALSE(WriteProfileString(file, "A", "k", "two\nlines"));
  EXPECT_FALSE(WriteProfileString(file, "A", "k=x", "v"));
  EXPECT_FALSE(WriteProfileString(file, "A", "", "v"));
  EXPECT_FALSE(WriteProfileString(file, "", "k", "v"));
  EXPECT_FALSE(WriteProfileString(file, "A", ";k", "v"));
  EXPECT_FALSE(WriteProfileString(file, "A]B", "k", "v"));
  // Refusal comes before anything is written, so not even an empty file appears.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(PrivateProfileWrite, AtomicReplaceLeavesNoTemporaryFileAndKeepsMode) {
  fqtest::TempDir dir;
  const auto file = dir / "FlashQuill.ini";
  WriteFile(file, "[SETTING]\nLanguageID=0\n");
  // A mode that a new file does not usually get, so that a replacement which failed to take over
  // the old file's mode would show in the last check.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // Each pass replaces one value and adds one new key, so both kinds of write are repeated on the
  // same file. The last pass leaves LanguageID at 4.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(WriteProfileString(file, "SETTING", "LanguageID", std::to_string(i)));
    ASSERT_TRUE(WriteProfileString(file, "SETTING", "Key" + std::to_string(i), "x"));
  }
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "FlashQuill.ini");
  }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(GetProfileInt(file, "SETTING", "LanguageID", -1), 4);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask removes the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(PrivateProfileWrite, WritesThroughASymbolicLink) {
  fqtest::TempDir dir;
  WriteFile(dir / "real.ini", "[A]\nk=1\n");
  std::filesystem::create_symlink(dir / "real.ini", dir / "link.ini");
  // Renaming a new file over the link's own path would turn the link into a regular file and leave
  // real.ini with the old value. The link has to be followed to its target before the replacement.
  ASSERT_TRUE(WriteProfileString(dir / "link.ini", "A", "k", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadFile(dir / "real.ini"), "[A]\nk=2\n");
}

TEST(PrivateProfileWrite, UnwritableFolderReturnsFalseAndKeepsTheFile) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not apply to root";
  fqtest::TempDir dir;
  const auto folder = dir / "ro";
  std::filesystem::create_directory(folder);
  WriteFile(folder / "a.ini", "[A]\nk=1\n");
  // Without write permission on the folder no file can be created or renamed in it. The existing
  // a.ini stays writable itself, so an in-place write would still succeed; the expected false
  // shows that the write depends on the folder. The permission is given back at the end, since
  // entries of a read-only folder cannot be deleted.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  EXPECT_FALSE(WriteProfileString(folder / "a.ini", "A", "k", "2"));
  EXPECT_FALSE(WriteProfileString(folder / "new.ini", "A", "k", "2"));
  EXPECT_EQ(ReadFile(folder / "a.ini"), "[A]\nk=1\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "new.ini"));
  ::chmod(folder.c_str(), 0755);
}

TEST(PrivateProfileWrite, FolderThatCannotHoldTheFileReturnsFalse) {
  fqtest::TempDir dir;
  // Missing parent folders are not created on the way; the write simply fails.
  EXPECT_FALSE(WriteProfileString(dir / "no" / "such" / "a.ini", "A", "k", "v"));
  WriteFile(dir / "plain", "not a folder");
  EXPECT_FALSE(WriteProfileString(dir / "plain" / "a.ini", "A", "k", "v"));
  // Not even root may create files here.
  EXPECT_FALSE(WriteProfileString("/proc/fq-platform-test.ini", "A", "k", "v"));
}

}  // namespace
}  // namespace platform
