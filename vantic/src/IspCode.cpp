/*
 * Builds a synthetic boot image for a part from its catalogue data. The size is settled first,
 * from the fixed code size or the smallest nonzero ISP-memory choice; then the vectors, the
 * handler, the filler and the text are written in that order, the text replacing the end of the
 * filler. The same part data gives the same bytes on each call.
 */
#include "IspCode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace vantic {

namespace {

// Writes little-endian and stops at the end of the buffer, so an image shorter than the vector
// table is cut off instead of overrun.
void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4 && at + i < out.size(); ++i) {
    out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

void PutHalf(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  for (int i = 0; i < 2 && at + i < out.size(); ++i) {
    out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

}  // namespace

std::vector<std::uint8_t> DefaultIspCode(const PartDescription& description,
                                         const PartRecord& part) {
  std::vector<Choice> sizes;
  if (part.ispOptionIndex >= 0 &&
      part.ispOptionIndex < static_cast<int>(description.options.size())) {
    sizes = ParseChoices(description.options[static_cast<std::size_t>(part.ispOptionIndex)].choices,
                         16);
  }
  std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
  for (const Choice& c : sizes) {
    if (c.value != 0)
      smallest = std::min(smallest, c.value);
  }
  std::size_t size = 0;
  if (description.ispCodeSize >= 0) {
    size = static_cast<std::size_t>(description.ispCodeSize);
  } else if (smallest != std::numeric_limits<std::uint32_t>::max()) {
    // A smallest choice of 4096 gives 3072 bytes. The mask rounds down to whole words: 1030 / 4 *
    // 3 is 771, which becomes 768.
    size = (smallest / 4 * 3) & ~std::size_t{3};
  }
  if (size == 0)
    return {};

  // A Cortex-M0 image: vector table (stack top, reset and fault handlers in
  // Thumb state), a reset handler that spins, then part-specific filler and
  // a trailing identification text.
  std::vector<std::uint8_t> code(size, 0);
  // The image is addressed as if it sat at the top of flash. With 32768 bytes of flash and a
  // region of 4096, base is 0x7000 and the vectors hold 0x70C1: the handler at offset 0xC0 plus
  // the Thumb bit.
  std::uint32_t region = smallest != std::numeric_limits<std::uint32_t>::max() && smallest >= size
                             ? smallest
                             : static_cast<std::uint32_t>(size);
  std::uint32_t base = part.flashSize >= region ? part.flashSize - region : 0;
  constexpr std::size_t kVectors = 48;
  constexpr std::size_t kHandler = kVectors * 4;
  PutWord(code, 0, 0x20000000u + (part.flashSize >= 65536 ? 0x2000u : 0x1000u));
  for (std::size_t v = 1; v < kVectors; ++v)
    PutWord(code, v * 4, (base + kHandler) | 1u);
  PutHalf(code, kHandler, 0xE7FE);  // b .
  std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(part.partId);
  for (std::size_t i = kHandler + 2; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    code[i] = static_cast<std::uint8_t>(state);
  }
  std::string tag = std::string("ISP ") + part.name + " v1.0";
  // The text is left out when it would overlap the handler. An 18-character text needs at least
  // 213 bytes: 192 for vectors, 2 for the handler and 19 with the terminator.
  if (tag.size() + 1 + kHandler + 2 <= size) {
    std::memcpy(code.data() + size - tag.size() - 1, tag.c_str(), tag.size() + 1);
  }
  return code;
}

}  // namespace vantic
