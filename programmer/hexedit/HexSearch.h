#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace fq::hexedit {

// Reads a byte offset typed in hex: optional "0x"/"0X", then 1 to 8 hex
// digits, blanks around allowed. False (and `out` untouched) otherwise.
bool ParseHexOffset(std::string_view text, uint32_t* out);

// Reads a byte sequence typed as hex pairs, with or without blanks between
// them ("12 34 AB", "1234ab"); a pair never straddles a blank. False for
// anything else, an odd digit count or no digits at all.
bool ParseHexBytes(std::string_view text, std::vector<uint8_t>* out);

struct FindHit {
  bool found = false;
  // The search passed the end (or the start, going back) to find it.
  bool wrapped = false;
  uint32_t offset = 0;
};

// Looks for `pattern` in `data` starting at `from` and going forward
// (from, from + 1, ...) or backward (from, from - 1, ...), then goes on from
// the other end, so every start position is tried exactly once. `from` may
// lie outside the buffer (-1 going back, the length going forward): the
// whole search is then a wrapped one.
FindHit FindPattern(const uint8_t* data, uint32_t length, const std::vector<uint8_t>& pattern,
                    int64_t from, bool forward);

}  // namespace fq::hexedit
