// The choice texts of list options, "text,number|text,number...", read into
// items. The numbers of the ISP and IAP memory lists are hexadecimal; the
// other lists give their base with the usual C prefixes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fq::parts {

// Base arguments of ParseUnsigned and ParseChoices.
inline constexpr int kHexBase = 16;
inline constexpr int kAutomaticBase = 0;

struct OptionChoice {
  std::string text;  // UTF-8
  std::int32_t value = 0;
  bool operator==(const OptionChoice&) const = default;
};

// Reads an unsigned 32-bit number like the platform's unsigned conversion:
// leading white space, an optional sign ("-" negates modulo 2^32), then the
// digits of `base`. Base 16 accepts an optional "0x"; base 0 takes "0x" as
// hexadecimal, a leading 0 as octal and anything else as decimal. Reading
// stops at the first character that is not a digit; no digits read as 0 and
// a number beyond 32 bits as 0xFFFFFFFF.
std::uint32_t ParseUnsigned(std::string_view text, int base);

// The choices of `text` in order. Fields are split at "|" and empty fields
// are skipped; each field is split at its last ",", so a display text may
// itself hold commas. A field without a comma has no number and is left out
// rather than offered with an invented value. Texts are taken as 8-bit
// system text and returned as UTF-8.
std::vector<OptionChoice> ParseChoices(std::string_view text, int base);

}  // namespace fq::parts
