#include "CodePage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace platform {
namespace {

// "简体中文" in code page 936 and in UTF-8.
const std::string kGbk = "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4";
const std::string kUtf8 = "简体中文";

TEST(CodePage, GbkAndUtf8) {
  EXPECT_EQ(GbkToUtf8(kGbk), kUtf8);
  EXPECT_EQ(Utf8ToGbk(kUtf8), kGbk);
  EXPECT_EQ(GbkToUtf8("Flash " + kGbk + "!"), "Flash " + kUtf8 + "!");
  EXPECT_EQ(Utf8ToGbk("语言(&L)"), "\xD3\xEF\xD1\xD4(&L)");
  EXPECT_EQ(GbkToUtf8(""), "");
  // A GBK lead byte without its trail byte, and a character GBK cannot hold.
  EXPECT_EQ(GbkToUtf8("a\xBC"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80"
                      "b"),
            "a?b");
  EXPECT_EQ(Utf8ToGbk("a\xFF"
                      "b"),
            "a?b");
}

TEST(CodePage, Utf8AndUtf16) {
  EXPECT_EQ(Utf8ToUtf16(kUtf8), u"简体中文");
  EXPECT_EQ(Utf16ToUtf8(u"更新目标成功 !"), "更新目标成功 !");
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");  // surrogate pair
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(AnsiToWide("Check ID"), u"Check ID");
  EXPECT_EQ(WideToAnsi(u"ID检测"), "ID检测");
  // Malformed input: stray continuation, overlong form, lone surrogates.
  EXPECT_EQ(Utf8ToUtf16("a\x80"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xE4\xB8"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(CodePage, CutUtf8NeverSplitsACharacter) {
  const std::string text = "ab中文";  // 2 + 3 + 3 bytes
  const std::pair<std::size_t, const char*> cases[] = {
      {0, ""},     {1, "a"},    {2, "ab"},     {3, "ab"},       {4, "ab"},
      {5, "ab中"}, {7, "ab中"}, {8, "ab中文"}, {100, "ab中文"},
  };
  for (const auto& [max, expected] : cases) {
    EXPECT_EQ(CutUtf8(text, max), expected) << max;
    EXPECT_EQ(Utf8CutLength(text, max), std::strlen(expected)) << max;
  }
  // Four-byte characters, and malformed bytes kept up to the limit.
  EXPECT_EQ(CutUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 7), "\xF0\x9F\x98\x80");
  EXPECT_EQ(CutUtf8("\x80\x80\x80\x80\x80", 3), "\x80\x80\x80");
  EXPECT_EQ(CutUtf8("ab\xE4\x41\x42", 4), "ab\xE4\x41");
}

TEST(CodePage, CutUtf16CountsUnitsAndNeverSplitsAPair) {
  const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, two units
  const std::string text = "a中" + smile + "b";  // 1 + 1 + 2 + 1 units
  const std::pair<std::size_t, std::string> cases[] = {
      {0, ""}, {1, "a"}, {2, "a中"}, {3, "a中"}, {4, "a中" + smile}, {5, text}, {99, text},
  };
  for (const auto& [units, expected] : cases) {
    EXPECT_EQ(CutUtf16(text, units), expected) << units;
    EXPECT_EQ(Utf16CutLength(text, units), expected.size()) << units;
  }
  // Malformed bytes count one unit each and are kept as they are.
  EXPECT_EQ(CutUtf16("\x80\x80\x80\x80", 3), "\x80\x80\x80");
  EXPECT_EQ(CutUtf16("\xF0\x9F\x98", 2), "\xF0\x9F");
  // 255 units of four-byte characters: 127 pairs; the 128th would be split.
  std::string pairs;
  for (int i = 0; i < 200; ++i)
    pairs += smile;
  EXPECT_EQ(CutUtf16(pairs, 255).size(), 127u * 4u);
  EXPECT_EQ(Utf8ToUtf16(CutUtf16(pairs, 256)).size(), 256u);
}

TEST(CodePage, CopyToFixedFields) {
  std::array<unsigned char, 8> field;
  // With a NUL: at most 7 text bytes; "中文中" would need 9.
  field.fill(0xAA);
  EXPECT_EQ(CopyToField("中文中", field.data(), field.size()), 6u);
  EXPECT_EQ(std::memcmp(field.data(), "中文\0\0", 8), 0);
  EXPECT_EQ(ReadField(field.data(), field.size()), "中文");

  // Without a NUL the text may fill the field; the rest is padding.
  field.fill(0xAA);
  EXPECT_EQ(CopyToField("ABCDEFGH", field.data(), field.size(), FieldEnd::NoNul), 8u);
  EXPECT_EQ(std::memcmp(field.data(), "ABCDEFGH", 8), 0);
  EXPECT_EQ(ReadField(field.data(), field.size()), "ABCDEFGH");

  field.fill(0);
  EXPECT_EQ(CopyToField("中文", field.data(), field.size(), FieldEnd::NoNul, 0xFF), 6u);
  EXPECT_EQ(std::memcmp(field.data(), "中文\xFF\xFF", 8), 0);
  EXPECT_EQ(ReadField(field.data(), field.size(), 0xFF), "中文");

  field.fill(0);
  EXPECT_EQ(CopyToField("AB", field.data(), field.size(), FieldEnd::Nul, 0xFF), 2u);
  EXPECT_EQ(std::memcmp(field.data(), "AB\0\xFF\xFF\xFF\xFF\xFF", 8), 0);

  // A one-byte field with a NUL holds only the NUL.
  unsigned char one = 0x55;
  EXPECT_EQ(CopyToField("abc", &one, 1), 0u);
  EXPECT_EQ(one, 0);
  // Embedded NULs end the text.
  field.fill(0xAA);
  EXPECT_EQ(CopyToField(std::string_view("a\0b", 3), field.data(), field.size()), 1u);
  EXPECT_EQ(ReadField(field.data(), field.size()), "a");
}

}  // namespace
}  // namespace platform
