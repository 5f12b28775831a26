// Saving and loading VQP project files between a TargetContext and disk.
#pragma once

#include <cstdint>

#include "Catalogue.h"
#include "Settings.h"
#include "vantic.h"

namespace vantic {

// Writes the job of `ctx` to ctx.projectPath (temporary file, then rename).
// Only on success are saveTime, randomKey, atpgKey and customerId of `ctx`
// set to what the file holds.
std::int32_t SaveProject(const Settings& settings, Catalogue& catalogue, TargetContext& ctx);

// Reads and checks the whole file before `ctx` is touched; a refused file
// leaves `ctx` byte for byte as it was. Besides a damaged file, a project
// whose option slots name a key the part does not have (or one twice), or
// give a list option a value that is neither among its choices nor its
// default, is refused with VANTIC_E_VQP_BAD_FORMAT, in both modes. Mode 0 sets partId; mode 1 (for
// the part that ctx already holds) fills the job and points codeImage at a block the library keeps
// until the next successful mode 1 load.
std::int32_t LoadProject(Catalogue& catalogue, TargetContext& ctx, std::int32_t mode);

}  // namespace vantic
