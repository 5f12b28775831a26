// The code buffer's arithmetic: how a new buffer is composed from the
// existing bytes and an image, how file images are padded, and the two
// checksums FlashQuill shows and hands to the adapter library. Offset 0 of a
// buffer is address 0 of the target's code flash. Everything here is pure:
// inputs are never changed and results are new blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fq::buffer {

using ByteBlock = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

enum class ComposeMode {
  Fresh,  // existing bytes are dropped
  Merge,  // existing bytes kept; the buffer grows only to hold the image
  Insert  // existing bytes kept; with fill-unused the buffer spans the flash
};

struct ComposeRules {
  std::uint8_t fillByte = 0xFF;  // every byte no image covers
  bool fillUnused = false;       // fresh and insert buffers span the whole flash
  std::uint32_t flashSize = 0;
};

// The length of the buffer ComposeBuffer builds. 64-bit so that an address
// near the top of the 32-bit range cannot wrap; the image always fits.
std::uint64_t ComposedLength(std::size_t existingLength, std::size_t imageLength,
                             std::uint32_t address, ComposeMode mode, const ComposeRules& rules);

// A new block filled with rules.fillByte, holding the start of `existing`
// from offset 0 (not for Fresh) and then `image` at `address`, so the image
// wins where the two overlap. The caller keeps the length within its limits.
ByteBlock ComposeBuffer(ByteView existing, ByteView image, std::uint32_t address, ComposeMode mode,
                        const ComposeRules& rules);

// Lengthens `image` to the next multiple of 4 with `padByte` (the part's
// default fill, whatever fill the user chose for the buffer).
void PadToWord(ByteBlock& image, std::uint8_t padByte);

struct Checksums {
  std::uint32_t sum = 0;   // 32-bit byte sum of the buffer, wrapping
  std::uint32_t chip = 0;  // the sum over the whole flash, fill beyond the buffer

  std::uint16_t buffer16() const { return static_cast<std::uint16_t>(sum); }
  std::uint16_t chip16() const { return static_cast<std::uint16_t>(chip); }
};

Checksums ComputeChecksums(ByteView bytes, std::uint8_t fillByte, std::uint32_t flashSize);
// The chip checksum from a known buffer checksum and length (project loads,
// where the library supplies the buffer checksum).
std::uint16_t ChipChecksumFrom(std::uint16_t bufferChecksum, std::uint32_t bufferLength,
                               std::uint8_t fillByte, std::uint32_t flashSize);

// Field texts of the buffer page: "%d" for the size, "%04X" for checksums.
std::string FormatFileSize(std::uint64_t length);
std::string FormatChecksum(std::uint16_t checksum);

}  // namespace fq::buffer
