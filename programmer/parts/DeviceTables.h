// The built-in MCU type and series tables that head the device cascade
// (type -> series -> part). Only rows whose shown flag is 1 are offered; each
// table ends with a row whose shown flag is -1.
#pragma once

#include <cstdint>

namespace fq::parts {

struct McuTypeRow {
  std::int32_t shown;
  std::int32_t typeId;
  const char* name;  // UTF-8
};

struct SeriesRow {
  std::int32_t shown;
  std::int32_t seriesId;
  std::int32_t typeId;
  const char* name;                   // UTF-8
  const char* chineseName = nullptr;  // UTF-8; nullptr: `name` in both languages
};

extern const McuTypeRow McuTypeTable[];
extern const SeriesRow SeriesTable[];

// The series' name in the current language.
const char* SeriesName(const SeriesRow& row);

}  // namespace fq::parts
