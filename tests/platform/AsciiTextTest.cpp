/*
 * Runs tables of cases through the ASCII text helpers for comparing, changing case, testing
 * prefixes and suffixes, and trimming. Only A to Z and a to z count as letters, so the bytes of
 * UTF-8 or Latin-1 characters have to come through unchanged.
 */
#include "AsciiText.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(AsciiText, CaseIsIgnoredForLatinLettersOnly) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"/A/b.HEX", "/a/B.hex", true},
      {"", "", true},
      {"I", "i", true},
      {"/a/b", "/a/b ", false},
      {"\xC3\x84", "\xC3\xA4", false},  // UTF-8 Ä and ä are distinct file names
      {"\xC4", "\xE4", false},          // so are Latin-1 Ä and ä
      // Neighbours of the letters that differ from them by 0x20 as well.
      {"@", "`", false},
      {"[", "{", false},
      {"^", "~", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " | " << c.b;
    // The same pair is tried the other way round, since the result must not depend on the order of
    // the arguments.
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " | " << c.a;
  }

  // The two bytes of Ö stay as they are, and so do the brackets and the @ that border on the
  // letters' range.
  EXPECT_EQ(AsciiToLower("Hello, W\xC3\x96rld_[Z]@"), "hello, w\xC3\x96rld_[z]@");
  EXPECT_EQ(AsciiToUpper("Hello, w\xC3\xB6rld_{z}`"), "HELLO, W\xC3\xB6RLD_{Z}`");
  EXPECT_EQ(AsciiToLower('Q'), 'q');
  // This byte is negative where char is signed, and it must still come back unchanged.
  EXPECT_EQ(AsciiToUpper('\xE4'), '\xE4');
}

TEST(AsciiText, PrefixesAndSuffixesIgnoreLatinLetterCase) {
  const struct {
    std::string_view text;
    std::string_view part;
    bool starts;
    bool ends;
  } cases[] = {
      {"HTTPS://host/x", "https://", true, false},
      {"http", "https://", false, false},
      {"a/b.hEx", ".hex", false, true},
      {"hex", ".hex", false, false},
      {"a.hex.bin", ".hex", false, false},
      {"zh_CN.UTF-8", "ZH", true, false},
      {"", "", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartsWithIgnoringAsciiCase(c.text, c.part), c.starts) << c.text << " | " << c.part;
    EXPECT_EQ(EndsWithIgnoringAsciiCase(c.text, c.part), c.ends) << c.text << " | " << c.part;
  }
}

TEST(AsciiText, TrimRemovesOnlyTheCharactersTheCallerNames) {
  constexpr std::string_view kBlanksAndTabs = " \t";
  // Without the line feed in the set, "\n a \r\n" stays whole: a line feed stands at either end
  // and stops the trimming at once.
  constexpr std::string_view kAllButLineFeed = " \t\r\v\f";
  const struct {
    std::string_view text;
    std::string_view characters;
    std::string_view both;
    std::string_view start;
    std::string_view end;
  } cases[] = {
      {" \t\r\n\v\fa b\f\v\n\r\t ", kAsciiWhiteSpace, "a b", "a b\f\v\n\r\t ", " \t\r\n\v\fa b"},
      {"\t a\r", kBlanksAndTabs, "a\r", "a\r", "\t a\r"},
      {"\n a \r\n", kAllButLineFeed, "\n a \r\n", "\n a \r\n", "\n a \r\n"},
      {" \t \r ", kAsciiWhiteSpace, "", "", ""},
      {"", kAsciiWhiteSpace, "", "", ""},
      // A no-break space is not ASCII white space.
      {"\xC2\xA0x\xC2\xA0", kAsciiWhiteSpace, "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0",
       "\xC2\xA0x\xC2\xA0"},
  };
  // White space inside the text is kept, and a text made only of the named characters becomes
  // empty from either side.
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text, c.characters), c.both) << c.text;
    EXPECT_EQ(TrimStart(c.text, c.characters), c.start) << c.text;
    EXPECT_EQ(TrimEnd(c.text, c.characters), c.end) << c.text;
  }
  // Without a second argument both the blanks and the tab are removed.
  EXPECT_EQ(Trim("  x\t"), "x");
}

}  // namespace
}  // namespace platform
