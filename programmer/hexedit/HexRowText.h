#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fq::hexedit {

// Row texts are built in fixed buffers; the row length and address digit
// limits (kMaxRowLength, kMaxAddressDigits) are what keeps them in bounds.
using AddressText = std::array<char, 32>;
using HexRowText = std::array<char, 1024>;
using CharRowText = std::array<char, 512>;

// Offset as upper-case hex, zero-padded to `digits` (clamped to 1..31).
// Returns the number of characters written, without the terminator.
size_t FormatAddress(uint32_t offset, uint32_t digits, AddressText& out);

// "XX XX XX": two upper-case digits a byte, one space between bytes. At most
// kMaxRowLength bytes are formatted.
size_t FormatHexRow(const uint8_t* bytes, uint32_t count, HexRowText& out);

// One Latin-1 character a byte: 0x20..0x7E and 0xA1..0xFF as themselves,
// everything else as '.'. At most kMaxRowLength bytes are formatted.
size_t FormatCharRow(const uint8_t* bytes, uint32_t count, CharRowText& out);

// The Latin-1 code shown for one byte in the character column.
uint8_t DisplayCode(uint8_t byte);

// Character span [begin, end) of a row's hex text that belongs to the
// inclusive selection [selStart, selEnd]. `rowStart` is the offset of the
// row's first byte, `count` its number of bytes. False when the row holds no
// selected byte.
bool SelectedHexSpan(uint32_t rowStart, uint32_t count, uint32_t selStart, uint32_t selEnd,
                     size_t* begin, size_t* end);

}  // namespace fq::hexedit
