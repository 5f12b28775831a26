// The simulated adapter: a target chip whose flash, option values, lock state
// and off-line job live as files in the state folder (flash.bin and
// target.txt; offline.bin and offline.txt), so they survive the process and
// can be inspected. Faults and the chip's identity come from the settings.
//
// Thread safety: one operation at a time may touch the target (see
// TargetLease in Operation.h). The state files are written under a mutex
// that is never held while a message is sent.
#pragma once

#include <cstdint>

#include "Catalogue.h"
#include "Settings.h"
#include "vantic.h"

namespace vantic {

std::int32_t SimCarrowInformation(const Settings& settings, std::uint8_t* info);
std::int32_t SimCheckDeviceId(const Settings& settings, Catalogue& catalogue,
                              const TargetContext& ctx, std::int32_t& answer);
std::int32_t SimReadChecksum(const Settings& settings, Catalogue& catalogue,
                             const TargetContext& ctx, std::int32_t& value);
std::int32_t SimUpdateTarget(const Settings& settings, Catalogue& catalogue,
                             const TargetContext& ctx);
std::int32_t SimOffLineMode(const Settings& settings, Catalogue& catalogue,
                            const TargetContext& ctx);

}  // namespace vantic
