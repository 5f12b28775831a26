// Shared by the project fuzzers: a mutated project file usually fails its
// size or CRC check first, so an input may ask for those fields to be made
// consistent with its bytes, letting the checks behind them be reached.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "VqpFormat.h"

namespace vqpfuzz {

// Control bit of the input's first byte: repair sizes and CRC first.
inline constexpr std::uint8_t kRepairBit = 2;
// Where the file's total size is kept.
inline constexpr std::size_t kSizeOffset = 12;

inline void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The CRC-32 of everything before the last four bytes goes into them.
inline void PutCrc(std::vector<std::uint8_t>& bytes) {
  const std::size_t covered = bytes.size() - 4;
  PutU32(bytes, covered,
         static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(covered))));
}

// Makes the sizes and the CRC agree with the bytes, when there is room.
inline void Repair(std::vector<std::uint8_t>& bytes) {
  const std::size_t min = vantic::VqpMinFileSize();
  if (bytes.size() < min)
    return;
  PutU32(bytes, kSizeOffset, static_cast<std::uint32_t>(bytes.size()));
  PutU32(bytes, min - 8, static_cast<std::uint32_t>(bytes.size() - min));
  PutCrc(bytes);
}

}  // namespace vqpfuzz
