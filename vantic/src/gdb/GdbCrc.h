// The CRC-32 a GDB server answers to qCRC: polynomial 0x04C11DB7, bits taken
// most significant first (not reflected), initial value 0xFFFFFFFF, no final
// inversion. It is not the zip CRC-32.
#pragma once

#include <cstdint>
#include <span>

namespace vantic::gdb {

// Continues `crc` over `data`; start from the initial value.
std::uint32_t GdbCrc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0xFFFFFFFFu);

}  // namespace vantic::gdb
