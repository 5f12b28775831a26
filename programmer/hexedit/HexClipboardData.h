#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fq::hexedit {

// Name of the private clipboard format that carries raw bytes.
inline constexpr const char kBinaryDataFormat[] = "BinaryData";

// What Copy places on the clipboard: the "BinaryData" block (32-bit
// little-endian count, then the bytes) and the plain-text hex dump.
struct ClipboardPayload {
  std::vector<uint8_t> block;
  std::string text;
};

// Builds both clipboard forms of the inclusive range [first, last] of `data`,
// laid out `bytesPerRow` bytes a line. A selection of more than one row plus
// one byte keeps its starting column (indented by three spaces a column);
// shorter ones start at column 0. Every line ends in '\n'.
ClipboardPayload BuildClipboardPayload(const uint8_t* data, uint32_t first, uint32_t last,
                                       uint32_t bytesPerRow);

// The inclusive range [first, last] of `data` as C source:
//   const unsigned char data[N] = {
//       0x12, 0x34, ... (16 a line)
//   };
// Empty for an empty or reversed range.
std::string FormatCArray(const uint8_t* data, uint32_t first, uint32_t last);

// The inclusive range [first, last] as upper-case hex pairs, one blank
// apart, 16 a line, every line ending in '\n'; unlike the Copy text it never
// indents, so it reads back as a find pattern.
std::string FormatHexText(const uint8_t* data, uint32_t first, uint32_t last);

// A "BinaryData" block as read from the clipboard. `bytes` points into the
// block and `usable` never exceeds what the block really holds, whatever its
// count field claims.
struct BinaryBlock {
  uint32_t count = 0;
  const uint8_t* bytes = nullptr;
  size_t usable = 0;
};

// False when the block is too short to hold its count field.
bool DecodeBinaryBlock(const uint8_t* block, size_t size, BinaryBlock* out);

}  // namespace fq::hexedit
