// The character rules and value conversions of FlashQuill's two filtered
// entry fields: the hexadecimal address field and the field whose owner
// picks any, decimal or hexadecimal input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fq::widgets {

// Hexadecimal field: digits, both letter cases of a-f, backspace (8) and
// code 12 reach the field; everything else, Ctrl+C/V/X included, does not.
bool HexEntryAccepts(char32_t c);

enum class EntryMode : std::int32_t { Any = 0, Decimal = 1, Hexadecimal = 2 };
enum class EntryAction { Pass, Discard, NextField };
// Filtered field: in decimal mode "." moves the focus on instead of typing.
EntryAction FilteredEntryAction(std::int32_t mode, char32_t c);

// The field text read as an unsigned hexadecimal number the way "%X" reads
// it: leading white space and an optional 0x are passed over, digits are
// taken while they last (wrapping at 32 bits); no leading digit gives 0.
std::uint32_t ParseHexValue(std::string_view text);
// Exactly 8 upper-case digits ("%08X").
std::string FormatHexValue(std::uint32_t value);

}  // namespace fq::widgets
