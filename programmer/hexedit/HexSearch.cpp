/*
 * Parses typed offsets and byte sequences, and searches a buffer in either direction with
 * wrap-around. The parsers build their result locally and store it only on success. The search
 * compares the pattern at one start position after another, first from the requested position to
 * the buffer's edge, then over the starts left out.
 */
#include "HexSearch.h"

#include "AsciiText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace fq::hexedit {

namespace {

// The blanks a typed offset or byte sequence may carry.
constexpr std::string_view kBlanks = " \t\r\n";

bool IsBlank(char c) {
  return kBlanks.find(c) != std::string_view::npos;
}

bool MatchesAt(const uint8_t* data, uint32_t at, const std::vector<uint8_t>& pattern) {
  return std::memcmp(data + at, pattern.data(), pattern.size()) == 0;
}

}  // namespace

bool ParseHexOffset(std::string_view text, uint32_t* out) {
  text = platform::Trim(text, kBlanks);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  // Checked after the prefix is removed, so "0x" alone fails and eight digits exactly fill the
  // 32-bit value.
  if (text.empty() || text.size() > 8) {
    return false;
  }
  uint32_t value = 0;
  for (const char c : text) {
    const int digit = platform::HexDigitValue(c);
    if (digit < 0) {
      return false;
    }
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  *out = value;
  return true;
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>* out) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    // A lone digit at the end has no partner.
    if (i + 1 >= text.size()) {
      return false;
    }
    const int high = platform::HexDigitValue(text[i]);
    const int low = platform::HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    i += 2;
  }
  if (bytes.empty()) {
    return false;
  }
  *out = std::move(bytes);
  return true;
}

FindHit FindPattern(const uint8_t* data, uint32_t length, const std::vector<uint8_t>& pattern,
                    int64_t from, bool forward) {
  FindHit hit;
  // The size test also keeps the subtraction below from wrapping.
  if (data == nullptr || pattern.empty() || pattern.size() > length) {
    return hit;
  }
  const auto lastStart = static_cast<int64_t>(length - pattern.size());
  const auto found = [&](int64_t at, bool wrapped) {
    if (!MatchesAt(data, static_cast<uint32_t>(at), pattern)) {
      return false;
    }
    hit = FindHit{true, wrapped, static_cast<uint32_t>(at)};
    return true;
  };
  if (forward) {
    const int64_t start = std::max<int64_t>(from, 0);
    for (int64_t at = start; at <= lastStart; ++at) {
      if (found(at, false)) {
        return hit;
      }
    }
    // With length 10, a 3-byte pattern and from 5, the first loop tries 5..7 and this one 0..4.
    // From 10, the bound stops at 8, so 0..7 are all tried here.
    for (int64_t at = 0; at < std::min(start, lastStart + 1); ++at) {
      if (found(at, true)) {
        return hit;
      }
    }
  } else {
    // Starts beyond the last fitting position are pulled back to it and do not count as wrapped.
    const int64_t start = std::min(from, lastStart);
    for (int64_t at = start; at >= 0; --at) {
      if (found(at, false)) {
        return hit;
      }
    }
    // Stops above the first loop's start; the -1 floor keeps a more negative start from reading
    // before the buffer.
    for (int64_t at = lastStart; at > std::max<int64_t>(start, -1); --at) {
      if (found(at, true)) {
        return hit;
      }
    }
  }
  return hit;
}

}  // namespace fq::hexedit
