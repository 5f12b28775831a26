#include "DeviceTables.h"

#include "TextTable.h"

namespace fq::parts {

const McuTypeRow McuTypeTable[] = {
    {0, 1, "8051"}, {1, 2, "Cortex-M0"}, {0, 3, "Cortex-M3"}, {0, 4, "Cortex-M0+"}, {-1, 0, ""},
};

const SeriesRow SeriesTable[] = {
    {1, 14, 2, "KDR Series"},
    // Parts of other makers, programmed through a GDB server; ids from 1000.
    {1, 15, 2, "Cortex-M0 (other makers)", "Cortex-M0 (其他厂商)"},
    {-1, 0, 0, ""},
};

const char* SeriesName(const SeriesRow& row) {
  if (row.chineseName != nullptr && texts::LanguageIndex() == texts::kChinese)
    return row.chineseName;
  return row.name;
}

}  // namespace fq::parts
