/*
 * Computes a CRC-32 byte by byte, most significant bit first, with a 256-entry table built at
 * compile time.
 */
#include "GdbCrc.h"

#include <array>

namespace vantic::gdb {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t GdbCrc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
  // No final step alters the value, so a result passed back as crc continues over the next piece
  // of data.
  for (std::uint8_t b : data)
    crc = (crc << 8) ^ kTable[((crc >> 24) ^ b) & 0xFF];
  return crc;
}

}  // namespace vantic::gdb
