/*
 * Pins the exact text of the one-line result summary and of two formatters, for sizes and for
 * durations. Table rows pair an input with the full expected string, so spacing and rounding count
 * too. The words of the line depend on a process-wide language choice, which is set for one row at
 * a time and put back afterwards.
 */
#include "ResultLine.h"

#include "Texts.h"

#include <gtest/gtest.h>

namespace fq::shell {
namespace {

// 2026-12-16 20:05:09 UTC.
constexpr std::int64_t kEvening = 1797451509;

// The destructor goes back to English, not to the language set before, so an inner scope would
// switch an outer Chinese one to English.
struct LanguageScope {
  explicit LanguageScope(int language) { texts::SetLanguageIndex(language); }
  ~LanguageScope() { texts::SetLanguageIndex(texts::kEnglish); }
};

TEST(ResultLine, EveryFieldInItsPlaceInBothLanguages) {
  struct Case {
    const char* name;
    int language;
    ResultLineFacts facts;
    const char* line;
  };
  // The UTC offset in seconds is added before the clock time is taken: 20:05:09 minus 21 hours
  // wraps to 23:05:09. An absent checksum prints as four dashes, and so does an empty part name.
  const Case cases[] = {
      {"program passed, one hour east",
       texts::kEnglish,
       {true, kEvening, 3600, "KDR1016A", 128 * 1024, 0x3C4D, 2449},
       "PASS 21:05:09 KDR1016A 128 KiB chip 3C4D 2.4 s"},
      {"failed, chip unknown, west of UTC across midnight",
       texts::kEnglish,
       {false, kEvening, -21 * 3600, "KDR0859", 3000, std::nullopt, 50},
       "FAIL 23:05:09 KDR0859 2.9 KiB chip ---- 0.1 s"},
      {"no part, empty buffer",
       texts::kEnglish,
       {false, kEvening, 0, "", 0, std::nullopt, 0},
       "FAIL 20:05:09 ---- 0 B chip ---- 0.0 s"},
      {"leading zeros of the checksum",
       texts::kEnglish,
       {true, kEvening, 0, "KDR1016A", 512, 0x00A5, 61234},
       "PASS 20:05:09 KDR1016A 512 B chip 00A5 61.2 s"},
      {"Chinese pass",
       texts::kChinese,
       {true, kEvening, 8 * 3600, "KDR1016A", 64 * 1024, 0xBEEF, 1950},
       "通过 04:05:09 KDR1016A 64 KiB 芯片 BEEF 2.0 秒"},
      {"Chinese fail",
       texts::kChinese,
       {false, kEvening, 8 * 3600, "KDR1016A", 64 * 1024, std::nullopt, 12},
       "失败 04:05:09 KDR1016A 64 KiB 芯片 ---- 0.0 秒"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LanguageScope language(c.language);
    EXPECT_EQ(ResultLine(c.facts), c.line);
  }
}

TEST(ResultLine, SizesRoundToTenthsOfAKibibyte) {
  struct Case {
    std::uint32_t bytes;
    const char* text;
  };
  // Whole multiples of 1024 print without a decimal, other sizes above 1023 with one. The rounding
  // step lies between 1075 / 1024 = 1.0498 and 1076 / 1024 = 1.0508.
  const Case cases[] = {
      {1, "1 B"},        {1023, "1023 B"},    {1024, "1 KiB"},
      {1075, "1.0 KiB"}, {1076, "1.1 KiB"},   {2047, "2.0 KiB"},
      {1536, "1.5 KiB"}, {131072, "128 KiB"}, {0xFFFFFFFFu, "4194304.0 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(CodeSizeText(c.bytes), c.text);
  }
}

TEST(ResultLine, DurationsRoundToTenthsOfASecond) {
  struct Case {
    std::int64_t ms;
    const char* text;
  };
  // Halves round up: 2450 ms is 24.5 tenths and gives 2.5 s.
  const Case cases[] = {{-5, "0.0 s"},   {49, "0.0 s"},   {50, "0.1 s"},      {999, "1.0 s"},
                        {2449, "2.4 s"}, {2450, "2.5 s"}, {600000, "600.0 s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(DurationText(c.ms), c.text);
  }
}

}  // namespace
}  // namespace fq::shell
