/*
 * Checks how the part catalogue, a text file, becomes the fixed-layout record array that the
 * program walks, and how the parser treats entries at and beyond their limits. Some tests read the
 * shipped catalogue, while others write a small one, point VANTIC_CATALOGUE at it and fetch the
 * list again. The array ends with a record whose `listed` is -1, and the options of a part end
 * with an entry whose `present` is -1. Choice texts are reached through 32-bit handles that have
 * to be resolved with vqBlockAddress.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CatalogueText.h"
#include "CodePage.h"
#include "VanticFixture.h"
#include "vantic.h"
#include "vq_process.h"

namespace vantic {
namespace {

using vantictest::VanticTest;
using vantictest::WriteFile;

class CatalogueTest : public VanticTest {
 protected:
  // Points the library at a catalogue written by the test. Every catalogue
  // gets its own file, as the library reads each path once per run.
  PartRecord* Load(const std::string& text, int32_t* result = nullptr) {
    // The counter rises before use, giving catalogue-1.txt, catalogue-2.txt and so on. A reused
    // name would return the list already read for that path.
    std::filesystem::path file = dir_ / ("catalogue-" + std::to_string(++count_) + ".txt");
    WriteFile(file, text);
    setenv("VANTIC_CATALOGUE", file.c_str(), 1);
    PartRecord* list = nullptr;
    int32_t r = GetPartNoLists(&list);
    // The result is optional. The list is returned after a failure as well, since the library
    // still supplies one then.
    if (result != nullptr)
      *result = r;
    return list;
  }

  // Counts records up to the end mark. Other values of `listed`, such as 0 or 3, are ordinary
  // records and are counted.
  static int Count(const PartRecord* list) {
    int n = 0;
    while (list[n].listed != -1)
      ++n;
    return n;
  }

  int count_ = 0;
};

// Copies the bytes out instead of casting the pointer, so the read depends neither on alignment
// nor on the declared record type.
template <typename T>
T At(const void* record, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
  return value;
}

TEST_F(CatalogueTest, ShippedRecordsSitAtTheOffsetsTheProgramReads) {
  PartRecord* list = Parts();
  ASSERT_NE(list, nullptr);
  // Records follow each other every 3364 bytes; the first part of the shipped
  // file is KDR1016A, id 52, 16 KiB, fill 0xFF, customer string, checksum.
  const char* first = reinterpret_cast<const char*>(list);
  // The offsets are written as numbers and not taken from the struct, so a member that is moved or
  // resized fails here. The 20 option entries of 164 bytes start at 80 and end at 80 + 3280 =
  // 3360, where the last field checked sits.
  EXPECT_STREQ(first + 4, "KDR1016A");
  EXPECT_EQ(At<uint16_t>(first, 36), 14);
  EXPECT_EQ(At<int32_t>(first, 40), 52);
  EXPECT_EQ(At<uint32_t>(first, 44), 16384u);
  EXPECT_EQ(At<uint8_t>(first, 52), 0xFF);
  EXPECT_EQ(At<int32_t>(first, 68), 0);
  EXPECT_EQ(At<int32_t>(first, 72), 1);
  EXPECT_EQ(At<uint8_t>(first, 76), 1);
  EXPECT_EQ(At<uint8_t>(first, 3360), 1);
  // The first option entry at 80, its choices handle at 80 + 160.
  EXPECT_EQ(At<int32_t>(first, 80), 1);
  EXPECT_EQ(At<int32_t>(first, 84), OPTION_LIST);
  EXPECT_STREQ(first + 88, "ISP-memory");
  // The record stores a 32-bit handle, not a pointer, which keeps the layout the same in a 64-bit
  // process.
  const char* choices = static_cast<const char*>(vqBlockAddress(At<uint32_t>(first, 240)));
  ASSERT_NE(choices, nullptr);
  EXPECT_STREQ(choices, "0K,0|1K,400|2K,800");
  // The second name sits one record length further on, at 3364 + 4 = 3368, which confirms the
  // stride.
  EXPECT_STREQ(first + 3364 + 4, "KDR1024S");

  // The same array on every call: the program keeps its address.
  EXPECT_EQ(Parts(), list);
}

TEST_F(CatalogueTest, ShippedCatalogueCoversTheKdrSeries) {
  const PartRecord* list = Parts();
  uint32_t smallest = UINT32_MAX, largest = 0;
  std::set<int> fills;
  // These flags collect whether each kind of part occurs at least once. inBand and outOfBand split
  // the ids at 60 to 71; id 52, for example, counts as outside.
  bool unit512 = false, inBand = false, outOfBand = false, unlisted = false;
  std::set<int> customerString, chipChecksum;
  int listed = 0;
  for (const PartRecord* r = list; r->listed != -1; ++r) {
    SCOPED_TRACE(r->name);
    if (r->partId >= 1000)
      continue;  // the parts of other makers
    // Unlisted parts are noted but kept out of the size, fill and support figures below.
    if (r->listed != 1) {
      unlisted = true;
      continue;
    }
    ++listed;
    EXPECT_EQ(r->seriesId, 14);
    smallest = std::min(smallest, r->flashSize);
    largest = std::max(largest, r->flashSize);
    fills.insert(r->defaultFill);
    unit512 |= r->unitSize == 512;
    (r->partId >= 60 && r->partId <= 71 ? inBand : outOfBand) = true;
    customerString.insert(r->customerStringSupport);
    chipChecksum.insert(r->chipChecksumSupport);
  }
  EXPECT_GE(listed, 8);
  EXPECT_EQ(smallest, 16u * 1024);
  EXPECT_EQ(largest, 128u * 1024);
  // Comparing whole sets demands that both values occur and that no third one does.
  EXPECT_EQ(fills, (std::set<int>{0x00, 0xFF}));
  EXPECT_TRUE(unit512);
  EXPECT_TRUE(inBand);
  EXPECT_TRUE(outOfBand);
  EXPECT_TRUE(unlisted);
  EXPECT_EQ(customerString, (std::set<int>{0, 1}));
  EXPECT_EQ(chipChecksum, (std::set<int>{0, 1}));
}

// Every option of every part is well formed: the list ends inside the 20
// entries, keys are unique, the role indexes name the right options, list
// choices resolve to "text,number|..." texts and check options have none.
TEST_F(CatalogueTest, ShippedOptionsAreWellFormed) {
  bool bootFlash = false, protection = false;
  for (const PartRecord* r = Parts(); r->listed != -1; ++r) {
    SCOPED_TRACE(r->name);
    std::set<int32_t> keys;
    int end = 0;
    // The bound is tested before the entry is read, so a list without an end mark stops at 20
    // instead of running past the array. The assertion then leaves room for at most 19 options.
    while (end < VANTIC_MAX_OPTIONS && r->options[end].present != -1)
      ++end;
    ASSERT_LT(end, VANTIC_MAX_OPTIONS);
    for (int i = 0; i < end; ++i) {
      const OptionEntry& e = r->options[i];
      SCOPED_TRACE(e.name);
      // insert reports false for a key that is already in the set, which exposes duplicates within
      // one part.
      EXPECT_TRUE(keys.insert(e.key).second);
      // The terminator has to be found inside the label before strchr and std::string may read it
      // as a C string.
      ASSERT_NE(std::memchr(e.label, 0, sizeof e.label), nullptr);
      const char* bar = std::strchr(e.label, '|');
      ASSERT_NE(bar, nullptr);
      // The Chinese half is valid code page 936 holding Chinese characters,
      // not UTF-8 passed through.
      std::string chinese = bar + 1;
      std::string decoded = platform::GbkToUtf8(chinese);
      // EF BF BD is U+FFFD, the replacement character that stands for undecodable bytes. The next
      // check also rejects a half in plain ASCII, since that would decode to itself.
      EXPECT_EQ(decoded.find("\xEF\xBF\xBD"), std::string::npos) << "not GBK";
      EXPECT_NE(decoded, chinese);
      if (e.kind == OPTION_CHECK) {
        EXPECT_EQ(e.choices, 0u);
        protection |= std::strncmp(e.label, "Code protection", 15) == 0;
        continue;
      }
      ASSERT_EQ(e.kind, OPTION_LIST);
      const char* choices = static_cast<const char*>(vqBlockAddress(e.choices));
      ASSERT_NE(choices, nullptr);
      std::string text = choices;
      std::size_t start = 0;
      // Walks the fields between bars. After the last bar barAt is npos, and substr cuts the
      // oversized length at the end of the text. Because of the <= an empty field after a trailing
      // bar is examined too, and fails for lack of a comma.
      while (start <= text.size()) {
        std::size_t barAt = text.find('|', start);
        std::string field = text.substr(start, barAt - start);
        EXPECT_NE(field.find(','), std::string::npos) << field;
        if (field.rfind("Boot Flash", 0) == 0 && std::strcmp(e.name, "BOOT_MS") == 0) {
          bootFlash = true;
        }
        if (barAt == std::string::npos)
          break;
        start = barAt + 1;
      }
    }
    // -1 means that the part has no such option; other values index the part's own option list.
    if (r->ispOptionIndex != -1) {
      EXPECT_STREQ(r->options[r->ispOptionIndex].name, "ISP-memory");
    }
    if (r->iapOptionIndex != -1) {
      EXPECT_STREQ(r->options[r->iapOptionIndex].name, "IAP-memory");
    }
  }
  EXPECT_TRUE(bootFlash);
  EXPECT_TRUE(protection);
}

TEST_F(CatalogueTest, ChineseLabelHalfIsCodePage936) {
  const PartRecord* part = Part("KDR1016A");
  ASSERT_NE(part, nullptr);
  const OptionEntry* wdt = nullptr;
  for (int i = 0; part->options[i].present != -1; ++i) {
    if (std::strcmp(part->options[i].name, "WDT") == 0)
      wdt = &part->options[i];
  }
  // The expected text is spelled as bytes, so it does not depend on the encoding of this source:
  // eight characters of two bytes each after the bar.
  ASSERT_NE(wdt, nullptr);
  // 看门狗定时器使能 in GBK.
  EXPECT_STREQ(wdt->label,
               "Watchdog timer enable|\xBF\xB4\xC3\xC5\xB9\xB7\xB6\xA8\xCA\xB1\xC6\xF7\xCA\xB9"
               "\xC4\xDC");
}

TEST_F(CatalogueTest, EdgeCaseCatalogueKeepsWhatItSays) {
  std::string text =
      "[part EDGE19]\nid = 7\nflash = 0x1000\nfill = 0\nunit = 512\nlisted = 3\n"
      "series = 9\nisp_index = -1\niap_index = 2\n";
  // Nineteen options is the most a part can hold, because entry 19 is needed for the end mark.
  // Even numbers become lists and odd ones checks, with keys 100 to 118. Option 4 has present = 0,
  // which must stay in place and not end the list.
  for (int i = 0; i < 19; ++i) {
    text += "[option O" + std::to_string(i) + "]\nkind = " + (i % 2 ? "check" : "list") +
            "\nkey = " + std::to_string(100 + i) + "\ndefault = 2\n" +
            (i == 4 ? "present = 0\n" : "") + (i % 2 ? "" : "choices = a,1||b,0x2|\n");
  }
  text += "[part SECOND]\nid = 8\nflash = 16K\n";
  PartRecord* list = Load(text);
  ASSERT_EQ(Count(list), 2);
  const PartRecord& edge = list[0];
  EXPECT_EQ(edge.listed, 3);
  EXPECT_EQ(edge.seriesId, 9);
  EXPECT_EQ(edge.flashSize, 0x1000u);
  EXPECT_EQ(edge.defaultFill, 0);
  EXPECT_EQ(edge.unitSize, 512);
  EXPECT_EQ(edge.ispOptionIndex, -1);
  EXPECT_EQ(edge.iapOptionIndex, 2);
  EXPECT_EQ(edge.options[4].present, 0);
  EXPECT_EQ(edge.options[18].key, 118);
  EXPECT_EQ(edge.options[19].present, -1);
  // The choices text has to come through unchanged, including its empty field and trailing bar.
  EXPECT_STREQ(static_cast<const char*>(vqBlockAddress(edge.options[0].choices)), "a,1||b,0x2|");
  // A part without options has its end mark in the first entry, and its two role indexes default
  // to -1.
  EXPECT_EQ(list[1].options[0].present, -1);
  EXPECT_EQ(list[1].ispOptionIndex, -1);
  EXPECT_EQ(list[1].iapOptionIndex, -1);
}

TEST_F(CatalogueTest, RecordsOfAnEarlierCatalogueStayValid) {
  PartRecord* first = Load(
      "[part ONE]\nid = 1\nflash = 1K\n[option L]\nkind = list\nkey = 1\n"
      "choices = x,1\n");
  // The handle is kept across the second load, because the program may still hold addresses and
  // handles from the first list. Freeing or reusing the old storage would break the checks below.
  uint32_t handle = first[0].options[0].choices;
  PartRecord* second = Load("[part TWO]\nid = 2\nflash = 2K\n");
  EXPECT_NE(first, second);
  EXPECT_STREQ(first[0].name, "ONE");
  EXPECT_STREQ(static_cast<const char*>(vqBlockAddress(handle)), "x,1");
  EXPECT_STREQ(second[0].name, "TWO");
}

// A catalogue that cannot be used still gives the program a list it can
// walk: only the end record. The result says why.
TEST_F(CatalogueTest, UnusableCatalogueGivesOnlyTheEndRecord) {
  const std::string longLabel(80, 'x');
  // Several cases sit right at a limit. `listed = -1` is refused because it would read as the end
  // of the list. A 33-character part name exceeds the 32 bytes between offsets 4 and 36. The last
  // flash case ends at 0xFFFFFE00 + 0x400 = 0x100000200, beyond 32 bits.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"unknown part key", "[part A]\nid = 1\nflash = 1K\ncolour = red\n"},
      {"no id", "[part A]\nflash = 1K\n"},
      {"no flash", "[part A]\nid = 1\n"},
      {"bad number", "[part A]\nid = twelve\nflash = 1K\n"},
      {"listed -1", "[part A]\nid = 1\nflash = 1K\nlisted = -1\n"},
      {"option before part", "[option X]\nkind = check\nkey = 1\n"},
      {"option without key", "[part A]\nid = 1\nflash = 1K\n[option X]\nkind = check\n"},
      {"duplicate key",
       "[part A]\nid = 1\nflash = 1K\n[option X]\nkind = check\nkey = 1\n"
       "[option Y]\nkind = check\nkey = 1\n"},
      {"name too long", "[part ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456]\nid = 1\nflash = 1K\n"},
      {"option name too long",
       "[part A]\nid = 1\nflash = 1K\n[option ABCDEFGHIJKLMNOPQ]\nkind = check\nkey = 1\n"},
      // 80 + 1 + 24 x 2 bytes in GBK: does not fit the 128-byte label.
      {"label too long in GBK",
       "[part A]\nid = 1\nflash = 1K\n[option X]\nkind = check\nkey = 1\nlabel = " + longLabel +
           "|看门狗定时器使能看门狗定时器使能看门狗定时器使能\n"},
      {"page size not dividing the flash", "[part A]\nid = 1\nflash = 3K\npage_size = 2K\n"},
      {"ID values without a register", "[part A]\nid = 1\nflash = 1K\nid_values = 1\n"},
      {"ID register without values", "[part A]\nid = 1\nflash = 1K\nid_address = 0x100\n"},
      {"ID register not word-aligned",
       "[part A]\nid = 1\nflash = 1K\nid_address = 0x102\nid_values = 1\n"},
      {"ID value outside the mask",
       "[part A]\nid = 1\nflash = 1K\nid_address = 0x100\nid_mask = 0xFF\nid_values = 0x100\n"},
      {"ID values with a gap",
       "[part A]\nid = 1\nflash = 1K\nid_address = 0x100\nid_values = 1,,2\n"},
      {"flash beyond 4 GiB", "[part A]\nid = 1\nflash = 1K\nflash_base = 0xFFFFFE00\n"},
      {"20 options",
       [] {
         std::string t = "[part A]\nid = 1\nflash = 1K\n";
         // The keys 0 to 19 are all different, so the refusal is due to the number of options and
         // not to a duplicate key.
         for (int i = 0; i < 20; ++i) {
           t += "[option X]\nkind = check\nkey = " + std::to_string(i) + "\n";
         }
         return t;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t result = 0;
    PartRecord* list = Load(c.text, &result);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].listed, -1);
    EXPECT_EQ(result, VANTIC_E_INTERNAL);
  }

  // A file that cannot be opened gives the platform's code, whereas a file with bad contents gives
  // VANTIC_E_INTERNAL.
  setenv("VANTIC_CATALOGUE", (dir_ / "missing.txt").c_str(), 1);
  PartRecord* list = nullptr;
  EXPECT_EQ(GetPartNoLists(&list), ENOENT);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0].listed, -1);
}

// The real parts' chip facts, read from the shipped file as the library
// reads it: where the flash is, the page, the ID register and its values.
TEST_F(CatalogueTest, ShippedPartsOfOtherMakersCarryTheirChipFacts) {
  std::ifstream in(std::filesystem::path(FQ_BINARY_DIR) / "bin" / "vantic_parts.txt");
  // The file is parsed directly because these chip facts are checked on the parsed description and
  // not on the program's records.
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  vantic::CatalogueText parsed = vantic::ParseCatalogueText(text);
  ASSERT_EQ(parsed.error, "");
  struct Facts {
    std::uint32_t flashBase, flashSize, pageSize, idAddress, idMask;
    std::vector<std::uint32_t> idValues;
  };
  // The names are the key because the ID value is not unique: STM32F030x8 and STM32F051x8 both
  // have 0x440 in the same register, with the same flash size.
  const std::map<std::string, Facts> expected = {
      {"nRF51822-256K", {0, 256u << 10, 1024, 0x10000014, 0xFFFFFFFF, {0x100}}},
      {"STM32F030x6", {0x08000000, 32u << 10, 1024, 0x40015800, 0xFFF, {0x444}}},
      {"STM32F030x8", {0x08000000, 64u << 10, 1024, 0x40015800, 0xFFF, {0x440}}},
      {"STM32F042x6", {0x08000000, 32u << 10, 1024, 0x40015800, 0xFFF, {0x445}}},
      {"STM32F051x8", {0x08000000, 64u << 10, 1024, 0x40015800, 0xFFF, {0x440}}},
      {"STM32F072xB", {0x08000000, 128u << 10, 2048, 0x40015800, 0xFFF, {0x448}}},
  };
  std::size_t seen = 0;
  for (const vantic::PartDescription& p : parsed.parts) {
    SCOPED_TRACE(p.name);
    if (p.partId < 1000) {
      EXPECT_FALSE(p.idAddress.has_value());  // the KDR Series has no ID register
      continue;
    }
    ++seen;
    auto it = expected.find(p.name);
    ASSERT_NE(it, expected.end());
    const Facts& f = it->second;
    EXPECT_EQ(p.seriesId, 15);
    EXPECT_EQ(p.listed, 1);
    EXPECT_EQ(p.defaultFill, 0xFF);
    EXPECT_TRUE(p.options.empty());  // no hardware options, no ISP memory
    EXPECT_EQ(p.flashBase, f.flashBase);
    EXPECT_EQ(p.flashSize, f.flashSize);
    EXPECT_EQ(p.pageSize, f.pageSize);
    // idAddress is optional, and an empty optional equals no number, so this also proves that the
    // address was given.
    EXPECT_EQ(p.idAddress, f.idAddress);
    EXPECT_EQ(p.idMask, f.idMask);
    EXPECT_EQ(p.idValues, f.idValues);
  }
  // The loop checks just the parts it meets, so this count catches an expected part that is absent
  // from the file.
  EXPECT_EQ(seen, expected.size());
}

TEST_F(CatalogueTest, ChipFactsAreOptionalAndTakeLists) {
  vantic::CatalogueText parsed = vantic::ParseCatalogueText(
      "[part PLAIN]\nid = 1\nflash = 1K\n"
      "[part REAL]\nid = 1001\nflash = 16K\nflash_base = 0x08000000\npage_size = 1K\n"
      "id_address = 0x40015800\nid_mask = 0xFFF\nid_values = 0x440, 0x444 ,1092\n");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.parts.size(), 2u);
  EXPECT_EQ(parsed.parts[0].flashBase, 0u);
  EXPECT_EQ(parsed.parts[0].pageSize, 0u);
  EXPECT_FALSE(parsed.parts[0].idAddress.has_value());
  EXPECT_EQ(parsed.parts[0].idMask, 0xFFFFFFFFu);
  // Blanks around the commas are skipped, and hexadecimal and decimal can be mixed. 1092 is 0x444
  // again, so a repeated value is kept and the order stays as written.
  EXPECT_EQ(parsed.parts[1].idValues, (std::vector<std::uint32_t>{0x440, 0x444, 1092}));
}

// A label that fits in UTF-8 terms is measured after conversion: 2 bytes per
// Chinese character in GBK, against 3 in UTF-8.
TEST_F(CatalogueTest, LabelLimitIsCountedInCodePage936) {
  std::string chinese;
  for (int i = 0; i < 45; ++i)
    chinese += "狗";  // 135 bytes UTF-8, 90 bytes GBK
  // In GBK the label takes 36 + 1 + 90 = 127 bytes, which with the terminator exactly fills the
  // 128-byte field. Counted in UTF-8 it would be 36 + 1 + 135 = 172 bytes and would be refused by
  // mistake.
  PartRecord* list = Load(
      "[part A]\nid = 1\nflash = 1K\n[option X]\nkind = check\nkey = 1\n"
      "label = " +
      std::string(36, 'e') + "|" + chinese + "\n");
  ASSERT_EQ(Count(list), 1);
  EXPECT_EQ(std::strlen(list[0].options[0].label), 127u);
}

}  // namespace
}  // namespace vantic
