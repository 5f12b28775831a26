/*
 * Formats one row at a time into caller-owned fixed buffers and maps a byte selection onto the hex
 * text. The formatters clamp their counts before writing, which leaves room for the terminator.
 * The span arithmetic relies on the three-characters-per-byte spacing that the hex formatter
 * produces, so the two must change together.
 */
#include "HexRowText.h"

#include "HexLayout.h"

#include <cstdio>

namespace fq::hexedit {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

size_t FormatAddress(uint32_t offset, uint32_t digits, AddressText& out) {
  if (digits == 0) {
    digits = 1;
  }
  if (digits > kMaxAddressDigits) {
    digits = kMaxAddressDigits;
  }
  // The width is a minimum: offset 0x12345 with 4 digits still prints all five.
  const int n = std::snprintf(out.data(), out.size(), "%0*X", static_cast<int>(digits),
                              static_cast<unsigned>(offset));
  return n < 0 ? 0 : static_cast<size_t>(n);
}

size_t FormatHexRow(const uint8_t* bytes, uint32_t count, HexRowText& out) {
  if (count > kMaxRowLength) {
    count = kMaxRowLength;
  }
  size_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 0) {
      out[n++] = ' ';
    }
    out[n++] = kHexDigits[bytes[i] >> 4];
    out[n++] = kHexDigits[bytes[i] & 0x0F];
  }
  out[n] = '\0';
  return n;
}

uint8_t DisplayCode(uint8_t byte) {
  if ((byte >= 0x20 && byte <= 0x7E) || byte >= 0xA1) {
    return byte;
  }
  return '.';
}

size_t FormatCharRow(const uint8_t* bytes, uint32_t count, CharRowText& out) {
  if (count > kMaxRowLength) {
    count = kMaxRowLength;
  }
  for (uint32_t i = 0; i < count; ++i) {
    out[i] = static_cast<char>(DisplayCode(bytes[i]));
  }
  out[count] = '\0';
  return count;
}

bool SelectedHexSpan(uint32_t rowStart, uint32_t count, uint32_t selStart, uint32_t selEnd,
                     size_t* begin, size_t* end) {
  if (count == 0) {
    return false;
  }
  // Widened so a row ending near the 32-bit limit cannot wrap.
  const uint64_t rowLast = uint64_t{rowStart} + count - 1;
  // Both selection ends are inclusive: for a 16-byte row at 16, selection 18..20 gives begin 6 and
  // end 14.
  if (selEnd < rowStart || selStart > rowLast) {
    return false;
  }
  *begin = selStart > rowStart ? 3 * size_t{selStart - rowStart} : 0;
  *end = selEnd < rowLast ? 3 * size_t{selEnd - rowStart} + 2 : 3 * size_t{count} - 1;
  return true;
}

}  // namespace fq::hexedit
