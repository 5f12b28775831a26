// The VQP project file: one job (part, option values, code and the facts
// about it, request-form keys and off-line settings) in a binary layout of
// fixed-size little-endian fields, closed by a CRC-32 of everything before
// it. Encoding and decoding work on bytes only, so a fuzzer can drive them.
//
// Layout, version 1 (offsets in bytes):
//   0   8  magic "VQPJ\r\n\x1A\n"
//   8   2  format version (1)
//   10  2  job section size (kJobSize)
//   12  4  file size, CRC included
//   16  kJobSize  job fields, in the order of Project below
//   ..  4  code size N
//   ..  N  code bytes
//   ..  4  CRC-32 (zlib) of every byte before it
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vantic.h"

namespace vantic {

struct Project {
  std::int32_t partId = 0;
  std::array<char, 32> partName{};
  std::array<OptionValue, VANTIC_MAX_OPTIONS> options{};
  std::uint16_t codeChecksum = 0;
  std::uint16_t chipChecksum = 0;
  std::uint8_t saveChipChecksum = 0;
  std::uint8_t fillByte = 0;
  std::uint8_t ispState = 0xFF;
  std::uint8_t customerId = 0;
  std::int32_t fillUnused = 0;
  std::uint16_t appVersion = 0;
  std::uint8_t formatTag = 0;
  std::array<char, 260> codeFileName{};
  std::array<char, 260> ispFileName{};
  std::array<std::uint8_t, 16> customerString{};
  std::array<std::uint8_t, 6> saveTime{};
  std::uint32_t randomKey = 0;
  std::uint16_t atpgKey = 0;
  std::uint8_t serialEnabled = 0;
  std::uint8_t serialAutoIncrement = 0;
  std::uint32_t serialAddress = 0;
  std::array<std::uint8_t, 12> serialString{};
  std::uint32_t serialNumber = 0;
  std::uint16_t maxCounter = 0;
  std::vector<std::uint8_t> code;
};

inline constexpr std::uint16_t kVqpVersion = 1;
inline constexpr std::uint32_t kVqpMaxCodeSize = 16u << 20;
// Smallest and largest well-formed files.
std::size_t VqpMinFileSize();
std::size_t VqpMaxFileSize();

enum class VqpError {
  None,
  Truncated,     // shorter than its header says, or than any project
  NotAProject,   // wrong magic
  NewerVersion,  // a format version this library does not know
  BadSize,       // header sizes disagree with each other or with the data
  BadChecksum,   // CRC-32 mismatch
  BadField,      // a field holds a value no project can have
};

// Encodes a project; texts are written as stored (the caller keeps them
// NUL-terminated).
std::vector<std::uint8_t> EncodeVqp(const Project& project);

// Decodes and checks a whole file. `out` is written only on success.
VqpError DecodeVqp(std::span<const std::uint8_t> bytes, Project& out);

// The request-form key tied to the exact code: the low 16 bits of the
// CRC-32 of the random key (little-endian) followed by the code.
std::uint16_t AtpgKey(std::uint32_t randomKey, std::span<const std::uint8_t> code);

}  // namespace vantic
