// The default in-system-programming boot code of each part.
#pragma once

#include <cstdint>
#include <vector>

#include "CatalogueText.h"
#include "vantic.h"

namespace vantic {

// The code for a part: empty when the part has no ISP memory. Its size is the
// catalogue's isp_code, or three quarters of the smallest ISP-memory size, so
// it fits the smallest ISP memory that the program can choose.
std::vector<std::uint8_t> DefaultIspCode(const PartDescription& description,
                                         const PartRecord& part);

}  // namespace vantic
