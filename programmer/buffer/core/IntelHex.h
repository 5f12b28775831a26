// Intel HEX text to a binary image. Addresses in the text only fix where the
// data lie relative to each other: the image starts at the lowest data
// address, and gaps between records read as 0xFF.
#pragma once

#include <cstdint>

#include "CodeBuffer.h"

namespace fq {

enum class HexReadStatus {
  Image,    // the block now holds the image
  NoImage,  // no data record before the reading stopped; the block is empty
  TooLarge  // the records span more than the caller accepts; the block is unchanged
};

struct HexReadResult {
  HexReadStatus status = HexReadStatus::NoImage;
  std::uint64_t length = 0;  // image length; for TooLarge the length the records span
};

// Replaces the HEX text in `block` by its binary image. Reading ends silently
// at the first end-of-file record, record type above 5, line whose checksum
// fails, or line the format forbids (odd digit count, a character that is not
// a hexadecimal digit, a count that does not match the line); the records
// before it form the image. An image longer than `maxLength` is refused
// before anything is allocated. Linear in the text; holds at most the text
// and the image.
HexReadResult ReadIntelHex(ByteBlock& block, std::uint64_t maxLength);

}  // namespace fq
