// The history as text: the date arguments a user types, the time stamps and
// the two printed forms (plain lines and CSV).
#pragma once

#include "HistoryRun.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fq::history {

// A date as typed after --since: "YYYY-MM-DD", optionally followed by 'T' or
// a space and "HH:MM" or "HH:MM:SS", optionally ended by "Z" or "+HH:MM" /
// "-HH:MM". Without a zone the local clock's time is meant. Seconds since
// 1970-01-01 00:00 UTC; nullopt for anything else, including a day that
// the month does not have.
std::optional<std::int64_t> ParseDate(std::string_view text);

// "2026-12-16T21:05:09+01:00": the station's own clock time with its offset.
std::string FormatTime(std::int64_t timeUtc, int utcOffset);

// The host name of this machine; "localhost" when it has none.
std::string StationName();

// One row as a line of the plain listing (fields separated by two spaces).
std::string PlainLine(const HistoryRun& run);

// The rows as CSV with a header line, lines ended by CR LF, fields quoted
// when they hold a comma, a quote or a line break (quotes doubled).
std::string CsvTable(const std::vector<HistoryRun>& runs);
// One field as CSV writes it.
std::string CsvField(std::string_view field);

}  // namespace fq::history
