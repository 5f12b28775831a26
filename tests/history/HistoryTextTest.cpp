#include "HistoryStore.h"
#include "HistoryText.h"

#include "ScopedEnv.h"

#include <gtest/gtest.h>

namespace fq::history {
namespace {

TEST(HistoryText, ParseDate) {
  // 2026-12-16T00:00:00Z
  constexpr std::int64_t kDay = 1797379200;
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"1970-01-01Z", 0},
      {"2026-12-16Z", kDay},
      {"2026-12-16T21:05Z", kDay + 21 * 3600 + 5 * 60},
      {"2026-12-16 21:05:09Z", kDay + 21 * 3600 + 5 * 60 + 9},
      {"2026-12-16T21:05+01:00", kDay + 20 * 3600 + 5 * 60},
      {"2026-12-16T01:00-05:30", kDay + 6 * 3600 + 30 * 60},
      {"2024-02-29Z", 1709164800},
      {"2000-02-29Z", 951782400},
      {"2026-12-31T23:59:59Z", kDay + 16 * 86400 - 1},
      // Days the month lacks, fields out of range, short or extra text.
      {"2026-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2026-04-31", std::nullopt},
      {"2026-00-10", std::nullopt},
      {"2026-13-10", std::nullopt},
      {"2026-12-00", std::nullopt},
      {"2026-12-16T24:00", std::nullopt},
      {"2026-12-16T23:60", std::nullopt},
      {"2026-12-16T23:59:60", std::nullopt},
      {"2026-12-16T", std::nullopt},
      {"2026-12-16T9:00", std::nullopt},
      {"2026-12-16T21", std::nullopt},
      {"2026-12-16x", std::nullopt},
      {"2026-12-16ZZ", std::nullopt},
      {"2026-12-16+24:00", std::nullopt},
      {"2026-12-16+01", std::nullopt},
      {"2026-12-16+01:00 ", std::nullopt},
      {"2026-1-16", std::nullopt},
      {"26-12-16", std::nullopt},
      {"+026-12-16", std::nullopt},
      {"2026/12/16", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseDate(c.text), c.expected) << c.text;
}

TEST(HistoryText, DateWithoutZoneIsLocalTime) {
  constexpr std::int64_t kDay = 1797379200;
  {
    fqtest::ScopedTimeZone zone("UTC0");
    EXPECT_EQ(ParseDate("2026-12-16"), kDay);
  }
  {
    // Five and a half hours east of UTC.
    fqtest::ScopedTimeZone zone("IST-5:30");
    EXPECT_EQ(ParseDate("2026-12-16T05:30"), kDay);
    EXPECT_EQ(LocalUtcOffset(kDay), 5 * 3600 + 30 * 60);
  }
}

TEST(HistoryText, FormatTimeShowsTheStationClock) {
  constexpr std::int64_t kDay = 1797379200;
  EXPECT_EQ(FormatTime(0, 0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(FormatTime(kDay + 75909, 3600), "2026-12-16T22:05:09+01:00");
  EXPECT_EQ(FormatTime(kDay + 3600, -(5 * 3600 + 1800)), "2026-12-15T19:30:00-05:30");
  // What FormatTime writes, ParseDate reads back.
  EXPECT_EQ(ParseDate(FormatTime(kDay + 75909, -(5 * 3600 + 1800))), kDay + 75909);
}

TEST(HistoryText, CsvQuotesOnlyWhatNeedsIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"\"", "\"\"\"\""},
      {"电机", "电机"},
  };
  for (const auto& [field, expected] : cases)
    EXPECT_EQ(CsvField(field), expected) << field;

  HistoryRun run;
  run.id = "00ff";
  run.timeUtc = 0;
  run.station = "bench";
  run.command = "check-id";
  run.part = "VM0A16";
  run.fileName = "a,b.hex";
  run.passed = false;
  run.resultCode = 2;
  run.resultText = "ID \"VM0A16\" mismatch";
  run.durationMs = 15;
  EXPECT_EQ(CsvTable({}),
            "id,time,station,command,part,file,buffer_checksum,chip_checksum,result,result_code,"
            "result_text,duration_ms,backend,version\r\n");
  EXPECT_EQ(CsvTable({run}).substr(CsvTable({}).size()),
            "00ff,1970-01-01T00:00:00+00:00,bench,check-id,VM0A16,\"a,b.hex\",,,fail,2,"
            "\"ID \"\"VM0A16\"\" mismatch\",15,,\r\n");
}

TEST(HistoryText, PlainLineIsOneLine) {
  HistoryRun run;
  run.timeUtc = 0;
  run.command = "program";
  run.passed = true;
  run.resultText = "first\nsecond";
  run.durationMs = 61005;
  EXPECT_EQ(PlainLine(run),
            "1970-01-01T00:00:00+00:00  PASS  program  -  -  buffer -  chip -  61.005s  -  0 "
            "first second");
}

}  // namespace
}  // namespace fq::history
