// What choosing a part does to the target context record and to the commands
// whose availability depends on the part. Plain functions over the library's
// records, so the rules can be checked without a window.
#pragma once

#include "vantic.h"

#include <cstdint>
#include <string>

namespace fq::parts {

// The part's name as the user sees it: the record's 8-bit name (bounded by
// its field, even without a terminator) converted to UTF-8 text.
std::string PartDisplayName(const PartRecord& part);

// Clears all of `ctx` and fills in the part's identity, defaults and one
// option slot per present option definition (in definition order, index =
// position in the part's options, end marked by index -1 when room is left).
// saveChipChecksum follows the part's chip-checksum support.
void ResetContextForPart(TargetContext& ctx, const PartRecord& part);

// Project files cannot describe parts 60 to 71; Save VQP is offered for the rest.
bool SaveVqpAllowed(std::int32_t partId);
bool ChipChecksumSupported(const PartRecord& part);

}  // namespace fq::parts
