// Intel HEX text from any file: the reader must take the text whole or
// refuse it at the very line a plain, line-by-line reading of the same rules
// refuses, give exactly the image that reading gives, never an image longer
// than the caller's limit, and the same outcome however the text is cut into
// the pieces a file is read in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

#include "IntelHex.h"

namespace {

// The first input byte picks the limit and the size of the pieces. Callers
// pass a flash size; a limit of gigabytes would let a far-flung extended
// address allocate that much, as documented, so the largest limit here is
// 1 MiB.
constexpr std::uint64_t kLimits[] = {0, 1, 4, 16, 255, 256, 4096, 65536, 1u << 20};
constexpr std::size_t kPieces[] = {1, 2, 3, 7, 64, 4096};

int Digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Only blanks and Ctrl-Z.
bool OnlyFinalFill(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c) && c != '\x1A')
      return false;
  }
  return true;
}

struct Expected {
  bool refused = false;
  std::uint64_t line = 0;
  bool anyData = false;
  std::uint64_t lowest = 0;
  std::uint64_t highestEnd = 0;
  std::map<std::uint64_t, std::uint8_t> bytes;  // later records overwrite earlier ones
};

// What one record line gives: false when the line is refused.
struct Reading {
  Expected out;
  std::uint64_t base = 0;
  bool ended = false;  // end-of-file record read
  bool ctrlZ = false;  // a Ctrl-Z was read: only blanks and line ends may follow
  bool anyRecord = false;

  bool Record(std::string_view digits) {
    if (digits.size() % 2 != 0)
      return false;
    std::vector<std::uint8_t> bytes;
    for (std::size_t d = 0; d < digits.size(); d += 2)
      bytes.push_back(static_cast<std::uint8_t>(Digit(digits[d]) * 16 + Digit(digits[d + 1])));
    if (bytes.size() < 5 || bytes[0] + 5u != bytes.size())
      return false;
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
      sum += b;
    if (sum % 256 != 0)
      return false;
    const unsigned count = bytes[0];
    const unsigned address = bytes[1] * 256u + bytes[2];
    const unsigned type = bytes[3];
    if (type == 0) {
      if (count != 0) {
        const std::uint64_t at = base + address;
        if (!out.anyData || at < out.lowest)
          out.lowest = at;
        if (!out.anyData || at + count > out.highestEnd)
          out.highestEnd = at + count;
        out.anyData = true;
        for (unsigned k = 0; k < count; ++k)
          out.bytes[at + k] = bytes[4 + k];
      }
    } else if (type == 1) {
      if (count != 0)
        return false;
      ended = true;
    } else if (type == 2 || type == 4) {
      if (count != 2 || address != 0)
        return false;
      base = std::uint64_t{bytes[4] * 256u + bytes[5]} << (type == 2 ? 4 : 16);
    } else if (type == 3 || type == 5) {
      if (count != 4)
        return false;
    } else {
      return false;
    }
    anyRecord = true;
    return true;
  }

  // One line without its line end; false when it is refused.
  bool Line(std::string_view line) {
    if (ctrlZ)
      return OnlyFinalFill(line);
    while (!line.empty() && IsBlank(line.front()))
      line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
      line.remove_suffix(1);
    if (line.empty())
      return true;
    if (line.front() == '\x1A') {
      ctrlZ = true;
      return OnlyFinalFill(line);
    }
    if (line.front() != ':')
      return false;
    std::size_t end = 1;
    while (end < line.size() && Digit(line[end]) >= 0)
      ++end;
    std::string_view rest = line.substr(end);
    while (!rest.empty() && IsBlank(rest.front()))
      rest.remove_prefix(1);
    if (!rest.empty() && rest.front() != '\x1A')
      return false;
    if (!Record(line.substr(1, end - 1)))
      return false;
    if (ended || rest.empty())
      return true;
    ctrlZ = true;
    return OnlyFinalFill(rest);
  }
};

// A straightforward reading of the rules, one whole line at a time, kept
// apart from the reader's character-by-character scanner so that the two
// can disagree.
Expected ReadPlainly(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  Reading reading;
  std::uint64_t line = 1;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
      ++end;
    if (!reading.Line(text.substr(at, end - at))) {
      reading.out.refused = true;
      reading.out.line = line;
      return reading.out;
    }
    if (reading.ended || end == text.size())
      break;
    at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    ++line;
  }
  if (!reading.anyRecord) {
    reading.out.refused = true;
    reading.out.line = line;
  }
  return reading.out;
}

bool SameResult(const fq::buffer::HexReadResult& a, const fq::buffer::HexReadResult& b) {
  return a.status == b.status && a.length == b.length && a.line == b.line && a.image == b.image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::uint64_t limit = kLimits[data[0] % std::size(kLimits)];
  const std::size_t piece = kPieces[data[0] / std::size(kLimits) % std::size(kPieces)];
  const fq::buffer::ByteView text(data + 1, size - 1);

  const fq::buffer::HexReadResult result = fq::buffer::ReadIntelHex(text, limit);
  fq::buffer::IntelHexReader reader(limit);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    if (!reader.Feed(text.subspan(at, std::min(piece, text.size() - at))))
      break;
  }
  if (!SameResult(reader.Finish(), result))
    std::abort();

  const Expected expected =
      ReadPlainly(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  const std::uint64_t length = expected.anyData ? expected.highestEnd - expected.lowest : 0;

  switch (result.status) {
    case fq::buffer::HexReadStatus::BadLine:
      if (!expected.refused || result.line != expected.line || !result.image.empty())
        std::abort();
      break;
    case fq::buffer::HexReadStatus::NoImage:
      if (expected.refused || expected.anyData || result.length != 0 || result.line != 0 ||
          !result.image.empty())
        std::abort();
      break;
    case fq::buffer::HexReadStatus::TooLarge:
      if (expected.refused || length <= limit || result.length != length || !result.image.empty())
        std::abort();
      break;
    case fq::buffer::HexReadStatus::Image: {
      if (expected.refused || length == 0 || length > limit || result.length != length ||
          result.image.size() != length)
        std::abort();
      const fq::buffer::ByteBlock& block = result.image;
      std::size_t next = 0;  // bytes of the image that no record covers read 0xFF
      for (const auto& [address, value] : expected.bytes) {
        const std::size_t offset = static_cast<std::size_t>(address - expected.lowest);
        for (; next < offset; ++next)
          if (block[next] != 0xFF)
            std::abort();
        if (block[offset] != value)
          std::abort();
        next = offset + 1;
      }
      for (; next < block.size(); ++next)
        if (block[next] != 0xFF)
          std::abort();
      break;
    }
    default:
      std::abort();
  }
  return 0;
}
