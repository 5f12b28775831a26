// The one line the status bar shows after an adapter run: the verdict, when
// it ended, on which part, how much code, the chip's checksum and how long
// the library took, e.g.
//
//   PASS 21:05:09 KDR1016A 128 KiB chip 3C4D 2.4 s
//
// Every field is always there, in the same place, so lines of different
// runs read alike; an unknown one shows "----".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fq::shell {

struct ResultLineFacts {
  bool passed = false;
  std::int64_t timeUtc = 0;  // when the run ended, seconds since 1970 UTC
  int utcOffset = 0;         // the station clock's offset then, seconds east
  std::string part;          // the part's display name
  std::uint32_t codeSize = 0;
  std::optional<std::uint16_t> chipChecksum;
  std::int64_t durationMs = 0;
};

// "512 B" below 1 KiB; "128 KiB" for whole KiB; else with one decimal,
// "1.5 KiB".
std::string CodeSizeText(std::uint32_t bytes);
// Seconds with one decimal, rounded, in the current language: "2.4 s".
std::string DurationText(std::int64_t ms);
// The line in the current language.
std::string ResultLine(const ResultLineFacts& facts);

}  // namespace fq::shell
