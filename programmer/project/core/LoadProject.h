// The record-side pieces of a project load: finding the project's part in
// the catalogue and the facts the flash page shows for a loaded project.
#pragma once

#include "ImageFiles.h"
#include "vantic.h"

#include <cstdint>
#include <string>

namespace fq::project {

// The first catalogue record with `partId`, up to the end record; nullptr
// when there is none (or no catalogue).
const PartRecord* FindCataloguePart(const PartRecord* catalogue, std::int32_t partId);

// The flash page's facts after stage 1: "path(codeFileName)", the project
// file's time, the code size, the library's checksum and the chip checksum
// with the fill byte beyond the code.
buffer::PageFacts ProjectPageFacts(const TargetContext& ctx, const PartRecord& part,
                                   const std::string& path, const std::string& modifiedTime);

}  // namespace fq::project
