/*
 * Keeps the full list of runs and rebuilds the shown list from it whenever the rows or an accepted
 * filter change. SetRows() orders the runs and collects the part names; the filter setters store
 * their values and then call Refilter(), which copies the passing runs into shown_. Because rows_
 * stays sorted and Refilter() walks it in order, shown_ and the CSV made from it need no sort of
 * their own. SetDays() turns typed days into a half-open range of seconds.
 */
#include "HistoryView.h"

#include "HistoryText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <set>

namespace fq::history {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The first second of a day typed as YYYY-MM-DD on the local clock. ParseDate
// also takes times and zones; a range of days takes only the day.
std::optional<std::int64_t> DayStart(std::string_view day) {
  // Ten characters is the exact length of YYYY-MM-DD, so text with a time or zone added is refused
  // before ParseDate() can accept it.
  if (day.size() != 10)
    return std::nullopt;
  return ParseDate(day);
}

// The first second of the next day on the local clock, which is not always
// 86400 seconds later when the clock is put forward or back.
std::optional<std::int64_t> NextDayStart(std::int64_t dayStart) {
  const std::time_t start = static_cast<std::time_t>(dayStart);
  std::tm local{};
  if (localtime_r(&start, &local) == nullptr)
    return std::nullopt;
  // mktime() carries an overflowing day into the next month or year: 31 January becomes day 32 and
  // comes back as 1 February.
  local.tm_mday += 1;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // With -1, mktime() works out whether daylight saving applies on the new day; the flag copied
  // from the first day could shift the result by an hour.
  local.tm_isdst = -1;
  const std::time_t next = std::mktime(&local);
  if (next == static_cast<std::time_t>(-1))
    return std::nullopt;
  return static_cast<std::int64_t>(next);
}

}  // namespace

std::string ColumnText(const HistoryRun& run, HistoryColumn column) {
  switch (column) {
    case HistoryColumn::Time:
      return FormatTime(run.timeUtc, run.utcOffset);
    case HistoryColumn::Result:
      return run.passed ? "PASS" : "FAIL";
    case HistoryColumn::Command:
      return run.command;
    case HistoryColumn::Part:
      return run.part;
    case HistoryColumn::File:
      return run.fileName;
    case HistoryColumn::BufferChecksum:
      return run.bufferChecksum;
    case HistoryColumn::ChipChecksum:
      return run.chipChecksum;
    case HistoryColumn::Duration: {
      const std::int64_t ms = run.durationMs < 0 ? 0 : run.durationMs;
      char text[32];
      // The padding keeps the milliseconds three digits wide: 61005 ms gives 61 and 005, shown as
      // 61.005 s.
      std::snprintf(text, sizeof text, "%lld.%03lld s", static_cast<long long>(ms / 1000),
                    static_cast<long long>(ms % 1000));
      return text;
    }
    case HistoryColumn::Station:
      return run.station;
    case HistoryColumn::ResultText:
      return run.resultText;
  }
  return {};
}

void HistoryView::SetRows(std::vector<HistoryRun> rows) {
  // The store gives the oldest first; reversed, rows of one second keep
  // the newest first too.
  std::reverse(rows.begin(), rows.end());
  // A stable sort keeps equal times in their reversed order: stored A at 10, B at 10 and C at 12
  // come out as C, B, A.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const HistoryRun& a, const HistoryRun& b) { return a.timeUtc > b.timeUtc; });
  rows_ = std::move(rows);
  std::set<std::string> parts;
  for (const HistoryRun& run : rows_) {
    if (!run.part.empty())
      parts.insert(run.part);
  }
  parts_.assign(parts.begin(), parts.end());
  // The filters outlive the rows: a part chosen earlier that no new row names leaves nothing
  // shown.
  Refilter();
}

void HistoryView::SetResult(ResultChoice result) {
  result_ = result;
  Refilter();
}

void HistoryView::SetPart(std::string part) {
  part_ = std::move(part);
  Refilter();
}

DayRefusal HistoryView::SetDays(std::string_view from, std::string_view to) {
  from = TrimBlanks(from);
  to = TrimBlanks(to);
  // The range is built in locals and stored after the last check, so an early return leaves the
  // days and bounds in force untouched.
  std::optional<std::int64_t> since;
  std::optional<std::int64_t> until;
  if (!from.empty()) {
    since = DayStart(from);
    if (!since)
      return DayRefusal::BadFrom;
  }
  if (!to.empty()) {
    const std::optional<std::int64_t> toStart = DayStart(to);
    if (!toStart)
      return DayRefusal::BadTo;
    until = NextDayStart(*toStart);
    if (!until)
      return DayRefusal::BadTo;
    // Both values are day starts, so the same day typed twice passes and covers that one day.
    if (since && *toStart < *since)
      return DayRefusal::ToBeforeFrom;
  }
  fromDay_ = std::string(from);
  toDay_ = std::string(to);
  since_ = since;
  until_ = until;
  Refilter();
  return DayRefusal::None;
}

std::string HistoryView::ShownCsv() const {
  return CsvTable(shown_);
}

void HistoryView::Refilter() {
  shown_.clear();
  for (const HistoryRun& run : rows_) {
    if (result_ == ResultChoice::Pass && !run.passed)
      continue;
    if (result_ == ResultChoice::Fail && run.passed)
      continue;
    if (!part_.empty() && run.part != part_)
      continue;
    if (since_ && run.timeUtc < *since_)
      continue;
    if (until_ && run.timeUtc >= *until_)
      continue;
    shown_.push_back(run);
  }
}

}  // namespace fq::history
