/*
 * Builds the bytes of a code buffer and sums them. ComposeBuffer takes its size from
 * ComposedLength, so a caller can test the same length against a limit before anything is
 * allocated. The two checksum functions treat flash beyond the buffer as fill bytes, and so agree
 * on the low 16 bits. No state is kept between calls.
 */
#include "CodeBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fq::buffer {

std::uint64_t ComposedLength(std::size_t existingLength, std::size_t imageLength,
                             std::uint32_t address, ComposeMode mode, const ComposeRules& rules) {
  // Widening first matters: 0xFFFFFFFF plus 2 gives 0x100000001 here, where 32 bits would wrap to
  // 1.
  const std::uint64_t imageEnd = std::uint64_t{address} + imageLength;
  const std::uint64_t flash = rules.flashSize;
  switch (mode) {
    case ComposeMode::Fresh:
      // Callers check the image against the flash first; max() keeps the
      // image inside the block even if one did not.
      return rules.fillUnused ? std::max(flash, imageEnd) : imageEnd;
    // Merge ignores fillUnused: 100 existing bytes and an image ending at 40 give 100, whatever
    // the flash size.
    case ComposeMode::Merge:
      return std::max<std::uint64_t>(imageEnd, existingLength);
    case ComposeMode::Insert:
      return rules.fillUnused ? std::max(flash, imageEnd)
                              : std::max<std::uint64_t>(existingLength, imageEnd);
  }
  return imageEnd;
}

ByteBlock ComposeBuffer(ByteView existing, ByteView image, std::uint32_t address, ComposeMode mode,
                        const ComposeRules& rules) {
  const std::uint64_t length = ComposedLength(existing.size(), image.size(), address, mode, rules);
  ByteBlock block(static_cast<std::size_t>(length), rules.fillByte);
  if (mode != ComposeMode::Fresh) {
    // An Insert that fills to the flash can be shorter than the existing bytes: with 100 existing,
    // flash 64 and an image ending at 10, only 64 are copied.
    const std::size_t kept = std::min<std::size_t>(existing.size(), block.size());
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (kept != 0)
      std::memcpy(block.data(), existing.data(), kept);
  }
  if (!image.empty())
    std::memcpy(block.data() + address, image.data(), image.size());
  return block;
}

void PadToWord(ByteBlock& image, std::uint8_t padByte) {
  // A length of 5 leaves remainder 1, so 3 bytes are added to reach 8; a multiple of 4 stays as it
  // is.
  const std::size_t remainder = image.size() % 4;
  if (remainder != 0)
    image.resize(image.size() + (4 - remainder), padByte);
}

Checksums ComputeChecksums(ByteView bytes, std::uint8_t fillByte, std::uint32_t flashSize) {
  Checksums sums;
  for (const std::uint8_t byte : bytes)
    sums.sum += byte;
  sums.chip = sums.sum;
  if (bytes.size() < flashSize) {
    const auto missing = static_cast<std::uint32_t>(flashSize - bytes.size());
    // With fill 0xFF and 4 missing bytes this adds 1020. Wrapping at 32 bits leaves the low 16
    // bits correct.
    sums.chip += std::uint32_t{fillByte} * missing;
  }
  return sums;
}

std::uint16_t ChipChecksumFrom(std::uint16_t bufferChecksum, std::uint32_t bufferLength,
                               std::uint8_t fillByte, std::uint32_t flashSize) {
  // Starting from only the low 16 bits is enough, because carries never move downwards and the
  // result is cut to 16 bits again.
  std::uint32_t chip = bufferChecksum;
  if (bufferLength < flashSize)
    chip += std::uint32_t{fillByte} * (flashSize - bufferLength);
  return static_cast<std::uint16_t>(chip);
}

std::string FormatFileSize(std::uint64_t length) {
  char text[24];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(length));
  return text;
}

std::string FormatChecksum(std::uint16_t checksum) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(checksum));
  return text;
}

}  // namespace fq::buffer
