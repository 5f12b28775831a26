// The adapter calls on a GDB server (backend = gdb): a real chip behind a
// probe's GDB server, an emulator, or a probe that is a GDB server itself.
// Each call opens its own connection, halts the target, does its work and
// detaches, so the target runs again whatever happened.
//
// Results: no server (refused, no such socket or device) and a connection
// lost 0x20000007; no answer within gdb.timeout 0x2000000A; a chip whose ID
// register holds none of the part's values, or a part without an ID
// register, 0x2000000B; an error answer while writing 0x20000004; a
// read-back that differs 0x20000008. Each failure also leaves one line on
// stderr saying what the server did.
#pragma once

#include <cstdint>

#include "Catalogue.h"
#include "Settings.h"
#include "vantic.h"

namespace vantic {

// Does not connect: reports the backend and the configured address.
std::int32_t GdbCarrowInformation(const Settings& settings, std::uint8_t* info);
std::int32_t GdbCheckDeviceId(const Settings& settings, Catalogue& catalogue,
                              const TargetContext& ctx, std::int32_t& answer);
std::int32_t GdbReadChecksum(const Settings& settings, Catalogue& catalogue,
                             const TargetContext& ctx, std::int32_t& value);
std::int32_t GdbUpdateTarget(const Settings& settings, Catalogue& catalogue,
                             const TargetContext& ctx);

}  // namespace vantic
