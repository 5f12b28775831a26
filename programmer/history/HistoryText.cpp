/*
 * Turns typed dates into UTC seconds and history rows into text. ParseDate() walks its input with
 * one position that Digits() and Expect() advance only on success; a time without a zone then goes
 * through mktime, one with a zone through DaysFromCivil(). In the other direction FormatTime()
 * uses the offset stored with the row, and both PlainLine() and CsvTable() take their time stamps
 * from it.
 */
#include "HistoryText.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>

namespace fq::history {
namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so a leap day is the last day of its year. January 1970 belongs
  // to year 1969.
  year -= month <= 2 ? 1 : 0;
  // Rounds down for negative years too: January of year 0 counts as year -1, and (-1 - 399) / 400
  // gives era -1 where plain division would give 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // March is month 0 here, so 1 April gives (153 + 2) / 5 = 31 and 1 January gives 306. For
  // 1970-01-01 the era is 4 and the day of the era 135080; 4 * 146097 + 135080 - 719468 is 0.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool LeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be 1 to 12, as it indexes the table; ParseDate() checks that first in the same
  // condition.
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly `count` decimal digits at `at`.
bool Digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
  // Signs and spaces are refused and a short group fails, so "2026-1-5" is not a date.
  if (at + count > text.size())
    return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  return true;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c)
    return false;
  ++at;
  return true;
}

}  // namespace

std::optional<std::int64_t> ParseDate(std::string_view text) {
  std::size_t at = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(text, at, 4, year) || !Expect(text, at, '-') || !Digits(text, at, 2, month) ||
      !Expect(text, at, '-') || !Digits(text, at, 2, day))
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return std::nullopt;
  if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
    ++at;
    if (!Digits(text, at, 2, hour) || !Expect(text, at, ':') || !Digits(text, at, 2, minute))
      return std::nullopt;
    if (at < text.size() && text[at] == ':') {
      ++at;
      if (!Digits(text, at, 2, second))
        return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59)
      return std::nullopt;
  }
  // The fields read as if they were UTC: 1970-01-02 00:00:01 gives 86401. The zone is applied
  // further down.
  const std::int64_t clock =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
      hour * 3600 + minute * 60 + second;
  if (at == text.size()) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether summer time applied at that date.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    // mktime's -1 is also one second before 1970 in UTC; only then is it a
    // real answer.
    if (time == static_cast<std::time_t>(-1) && clock != -1)
      return std::nullopt;
    return static_cast<std::int64_t>(time);
  }
  if (text[at] == 'Z' && at + 1 == text.size())
    return clock;
  if (text[at] != '+' && text[at] != '-')
    return std::nullopt;
  const int sign = text[at] == '+' ? 1 : -1;
  ++at;
  int offsetHours = 0, offsetMinutes = 0;
  if (!Digits(text, at, 2, offsetHours) || !Expect(text, at, ':') ||
      !Digits(text, at, 2, offsetMinutes) || at != text.size())
    return std::nullopt;
  if (offsetHours > 23 || offsetMinutes > 59)
    return std::nullopt;
  // An offset east of UTC is ahead of it and is subtracted: 01:00+01:00 on 1970-01-01 gives 3600 -
  // 3600 = 0, while 00:00-05:00 gives 18000.
  return clock - sign * (offsetHours * 3600 + offsetMinutes * 60);
}

std::string FormatTime(std::int64_t timeUtc, int utcOffset) {
  // Shifting first and then splitting as UTC shows the station's clock, whatever zone this machine
  // is in.
  const std::time_t local = static_cast<std::time_t>(timeUtc + utcOffset);
  std::tm parts{};
  gmtime_r(&local, &parts);
  // The sign is printed separately, so hours and minutes come from the absolute value: -12600
  // gives '-', 3 and 30, printed as "-03:30".
  const int magnitude = utcOffset < 0 ? -utcOffset : utcOffset;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                utcOffset < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
  return text;
}

std::string StationName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte is withheld from gethostname and stays zero, so the name is terminated even when
  // it was cut.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
    return "localhost";
  return name;
}

std::string PlainLine(const HistoryRun& run) {
  auto orDash = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
  char duration[32];
  // The remainder is padded to three digits: 1234 ms prints as 1.234s and 50 ms as 0.050s.
  std::snprintf(duration, sizeof duration, "%lld.%03llds",
                static_cast<long long>(run.durationMs / 1000),
                static_cast<long long>(run.durationMs % 1000));
  std::string line = FormatTime(run.timeUtc, run.utcOffset);
  for (const std::string& field :
       {std::string(run.passed ? "PASS" : "FAIL"), run.command, orDash(run.part),
        orDash(run.fileName), "buffer " + orDash(run.bufferChecksum),
        "chip " + orDash(run.chipChecksum), std::string(duration), orDash(run.station)})
    line += "  " + field;
  line += "  " + std::to_string(run.resultCode) + " " + run.resultText;
  // Done on the joined line, so a line break in any field becomes a space and one run stays one
  // line.
  for (char& c : line) {
    if (c == '\n' || c == '\r')
      c = ' ';
  }
  return line;
}

std::string CsvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(field);
  std::string quoted = "\"";
  for (char c : field) {
    // A quote inside the field is written twice: a"b becomes "a""b".
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvTable(const std::vector<HistoryRun>& runs) {
  std::string table =
      "id,time,station,command,part,file,buffer_checksum,chip_checksum,result,result_code,"
      "result_text,duration_ms,backend,version\r\n";
  for (const HistoryRun& run : runs) {
    // The order must match the header line above: 14 names, 14 values. Empty values stay empty
    // here, without the dash of the plain listing.
    const std::string fields[] = {run.id,
                                  FormatTime(run.timeUtc, run.utcOffset),
                                  run.station,
                                  run.command,
                                  run.part,
                                  run.fileName,
                                  run.bufferChecksum,
                                  run.chipChecksum,
                                  run.passed ? "pass" : "fail",
                                  std::to_string(run.resultCode),
                                  run.resultText,
                                  std::to_string(run.durationMs),
                                  run.backend,
                                  run.version};
    bool first = true;
    for (const std::string& field : fields) {
      if (!first)
        table += ',';
      first = false;
      table += CsvField(field);
    }
    table += "\r\n";
  }
  return table;
}

}  // namespace fq::history
