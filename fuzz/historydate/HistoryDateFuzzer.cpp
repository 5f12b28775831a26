// Dates typed after "history --since": reading must end on any text, and a
// date it accepts, written back as a time stamp, reads as the same instant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "HistoryText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int64_t> time = fq::history::ParseDate(text);
  if (!time)
    return 0;
  // Time stamps have four-digit years; an offset may push a date in year 1
  // or 9999 just past them.
  constexpr std::int64_t kFirst = -62135596800 + 86400;  // 0001-01-02
  constexpr std::int64_t kLast = 253402214400;           // 9999-12-31
  if (*time < kFirst || *time >= kLast)
    return 0;
  for (const int offset : {0, 3600, -(5 * 3600 + 1800)}) {
    if (fq::history::ParseDate(fq::history::FormatTime(*time, offset)) != time)
      std::abort();
  }
  return 0;
}
