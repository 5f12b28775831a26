// What the History dialog shows of the station's rows: the filters a user
// sets (result, part, a range of days), the rows they let through, newest
// first, as the table's texts and as CSV. Toolkit-free.
//
// Guarantees:
//  - the days are typed as YYYY-MM-DD on the station's clock; the "to" day
//    counts whole, to its last second;
//  - a day that cannot be read, or a range that ends before it starts, is
//    refused and the days in force before stay in force;
//  - ShownCsv() holds exactly the rows Shown() holds, in the same order.
#pragma once

#include "HistoryRun.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fq::history {

enum class ResultChoice { All, Pass, Fail };

// Why SetDays() refused what was typed.
enum class DayRefusal { None, BadFrom, BadTo, ToBeforeFrom };

// The table's columns, left to right.
enum class HistoryColumn {
  Time,
  Result,
  Command,
  Part,
  File,
  BufferChecksum,
  ChipChecksum,
  Duration,
  Station,
  ResultText,
};
inline constexpr int kHistoryColumnCount = static_cast<int>(HistoryColumn::ResultText) + 1;

// One cell of the table: the time with the station's offset, PASS or FAIL,
// the duration in seconds with milliseconds, the other fields as recorded.
std::string ColumnText(const HistoryRun& run, HistoryColumn column);

class HistoryView {
 public:
  // The rows in any order; they are shown newest first.
  void SetRows(std::vector<HistoryRun> rows);
  std::size_t TotalCount() const { return rows_.size(); }
  // The parts the rows name, sorted, each once; an empty part is left out.
  const std::vector<std::string>& Parts() const { return parts_; }

  void SetResult(ResultChoice result);
  ResultChoice Result() const { return result_; }
  // Empty: every part.
  void SetPart(std::string part);
  const std::string& Part() const { return part_; }
  // Both days as typed; empty (or blank) leaves that end open.
  DayRefusal SetDays(std::string_view from, std::string_view to);
  const std::string& FromDay() const { return fromDay_; }
  const std::string& ToDay() const { return toDay_; }

  const std::vector<HistoryRun>& Shown() const { return shown_; }
  std::string ShownCsv() const;

 private:
  void Refilter();

  std::vector<HistoryRun> rows_;  // newest first
  std::vector<std::string> parts_;
  ResultChoice result_ = ResultChoice::All;
  std::string part_;
  std::string fromDay_;
  std::string toDay_;
  std::optional<std::int64_t> since_;  // first second shown
  std::optional<std::int64_t> until_;  // first second no longer shown
  std::vector<HistoryRun> shown_;
};

}  // namespace fq::history
