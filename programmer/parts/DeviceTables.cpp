#include "DeviceTables.h"

namespace fq::parts {

const McuTypeRow McuTypeTable[] = {
    {0, 1, "8051"}, {1, 2, "Cortex-M0"}, {0, 3, "Cortex-M3"}, {0, 4, "Cortex-M0+"}, {-1, 0, ""},
};

const SeriesRow SeriesTable[] = {
    {1, 14, 2, "KDR Series"},
    {-1, 0, 0, ""},
};

}  // namespace fq::parts
