#include "HistoryText.h"

#include "CsvIds.h"
#include "HistoryView.h"

#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fq::history {
namespace {

// Central European time: the clock goes forward at 01:00 UTC on 2026-03-29,
// so that day has 23 hours.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

HistoryRun MakeRun(const char* id, const char* utc, bool passed, const char* part) {
  HistoryRun run;
  run.id = id;
  run.timeUtc = *ParseDate(utc);
  run.passed = passed;
  run.part = part;
  return run;
}

std::vector<std::string> Ids(const std::vector<HistoryRun>& runs) {
  std::vector<std::string> ids;
  for (const HistoryRun& run : runs)
    ids.push_back(run.id);
  return ids;
}

using historytest::CsvIds;

struct HistoryViewFixture : testing::Test {
  fqtest::ScopedTimeZone zone{kZone};
  HistoryView view;

  HistoryViewFixture() {
    // Oldest first, as the store gives them.
    view.SetRows({
        MakeRun("a", "2026-03-28T22:59:59Z", true, "KDR1016A"),   // 03-28 23:59:59 local
        MakeRun("b", "2026-03-28T23:00:00Z", false, "KDR1016A"),  // 03-29 00:00:00
        MakeRun("c", "2026-03-29T21:59:59Z", true, "KDR0859"),    // 03-29 23:59:59 summer time
        MakeRun("d", "2026-03-29T22:00:00Z", false, ""),          // 03-30 00:00:00
        MakeRun("e", "2026-12-16T10:00:00Z", false, "KDR0859"),
    });
  }
};

TEST_F(HistoryViewFixture, FiltersLetThroughTheirRowsNewestFirst) {
  struct Case {
    ResultChoice result;
    const char* part;
    const char* from;
    const char* to;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {ResultChoice::All, "", "", "", {"e", "d", "c", "b", "a"}},
      {ResultChoice::Pass, "", "", "", {"c", "a"}},
      {ResultChoice::Fail, "", "", "", {"e", "d", "b"}},
      {ResultChoice::All, "KDR0859", "", "", {"e", "c"}},
      {ResultChoice::Fail, "KDR1016A", "", "", {"b"}},
      {ResultChoice::All, "KDR9999", "", "", {}},
      // The short day, from its first to its last second on the local clock.
      {ResultChoice::All, "", "2026-03-29", "2026-03-29", {"c", "b"}},
      {ResultChoice::All, "", "2026-03-29", "", {"e", "d", "c", "b"}},
      {ResultChoice::All, "", "", "2026-03-28", {"a"}},
      {ResultChoice::All, "", "2026-03-30", "2026-03-30", {"d"}},
      {ResultChoice::Pass, "KDR0859", "2026-03-28", "2026-03-29", {"c"}},
      {ResultChoice::All, "", " 2026-12-16\t", " 2026-12-16 ", {"e"}},
      {ResultChoice::All, "", "2026-04-01", "2026-12-15", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " [" + c.from + " .. " + c.to + "] result " +
                 std::to_string(static_cast<int>(c.result)));
    view.SetResult(c.result);
    view.SetPart(c.part);
    ASSERT_EQ(view.SetDays(c.from, c.to), DayRefusal::None);
    EXPECT_EQ(Ids(view.Shown()), c.shown);
    // The export is exactly what the table shows.
    EXPECT_EQ(CsvIds(view.ShownCsv()), c.shown);
  }
  EXPECT_EQ(view.TotalCount(), 5u);
  EXPECT_EQ(view.Parts(), (std::vector<std::string>{"KDR0859", "KDR1016A"}));
}

TEST_F(HistoryViewFixture, RefusedDaysKeepTheRangeInForce) {
  ASSERT_EQ(view.SetDays("2026-03-29", "2026-03-29"), DayRefusal::None);
  const std::vector<std::string> before = Ids(view.Shown());
  ASSERT_EQ(before, (std::vector<std::string>{"c", "b"}));
  struct Case {
    const char* from;
    const char* to;
    DayRefusal refusal;
  };
  const Case cases[] = {
      {"2026-02-30", "", DayRefusal::BadFrom},
      {"29.03.2026", "2026-03-29", DayRefusal::BadFrom},
      // A time or a zone is more than a day.
      {"2026-03-29T10:00", "", DayRefusal::BadFrom},
      {"2026-03-29Z", "", DayRefusal::BadFrom},
      {"", "2026-3-29", DayRefusal::BadTo},
      {"", "yesterday", DayRefusal::BadTo},
      {"2026-03-29", "2026-03-28", DayRefusal::ToBeforeFrom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
    EXPECT_EQ(view.SetDays(c.from, c.to), c.refusal);
    EXPECT_EQ(view.FromDay(), "2026-03-29");
    EXPECT_EQ(view.ToDay(), "2026-03-29");
    EXPECT_EQ(Ids(view.Shown()), before);
  }
  // Empty days open both ends again.
  EXPECT_EQ(view.SetDays("", " "), DayRefusal::None);
  EXPECT_EQ(view.Shown().size(), 5u);
}

TEST_F(HistoryViewFixture, NewRowsGoThroughTheFiltersInForce) {
  view.SetResult(ResultChoice::Fail);
  ASSERT_EQ(view.SetDays("2026-12-16", ""), DayRefusal::None);
  // Two runs in one second: the one the store gave later is the newer.
  view.SetRows({MakeRun("x", "2026-12-17T08:00:00Z", false, "KDR0872"),
                MakeRun("y", "2026-12-17T08:00:00Z", false, "KDR0872"),
                MakeRun("z", "2026-12-17T09:00:00Z", true, "KDR0872"),
                MakeRun("old", "2026-12-15T09:00:00Z", false, "KDR0872")});
  EXPECT_EQ(Ids(view.Shown()), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(view.Parts(), std::vector<std::string>{"KDR0872"});
  EXPECT_EQ(view.TotalCount(), 4u);
}

TEST(HistoryViewColumns, CellTexts) {
  HistoryRun run;
  run.timeUtc = *ParseDate("2026-12-16T21:05:09Z");
  run.utcOffset = 3600;
  run.command = "program";
  run.part = "KDR1016A";
  run.fileName = "motor.hex";
  run.bufferChecksum = "1A2B";
  run.chipChecksum = "3C4D";
  run.passed = true;
  run.durationMs = 1234;
  run.station = "bench-7";
  run.resultText = "Update Target ok !";
  const std::pair<HistoryColumn, const char*> cells[] = {
      {HistoryColumn::Time, "2026-12-16T22:05:09+01:00"},
      {HistoryColumn::Result, "PASS"},
      {HistoryColumn::Command, "program"},
      {HistoryColumn::Part, "KDR1016A"},
      {HistoryColumn::File, "motor.hex"},
      {HistoryColumn::BufferChecksum, "1A2B"},
      {HistoryColumn::ChipChecksum, "3C4D"},
      {HistoryColumn::Duration, "1.234 s"},
      {HistoryColumn::Station, "bench-7"},
      {HistoryColumn::ResultText, "Update Target ok !"},
  };
  for (const auto& [column, text] : cells)
    EXPECT_EQ(ColumnText(run, column), text) << static_cast<int>(column);

  run.passed = false;
  EXPECT_EQ(ColumnText(run, HistoryColumn::Result), "FAIL");
  const std::pair<std::int64_t, const char*> durations[] = {
      {0, "0.000 s"}, {7, "0.007 s"}, {60000, "60.000 s"}, {-5, "0.000 s"}};
  for (const auto& [ms, text] : durations) {
    run.durationMs = ms;
    EXPECT_EQ(ColumnText(run, HistoryColumn::Duration), text) << ms;
  }
}

}  // namespace
}  // namespace fq::history
