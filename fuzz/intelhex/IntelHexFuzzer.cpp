// Intel HEX text from any file: the reader must give one of its three
// results, never an image longer than the caller's limit, leave the text
// alone when it refuses, and produce exactly the image that a plain,
// byte-by-byte reading of the same records gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "IntelHex.h"

namespace {

// The first input byte picks the limit, so that small limits (where the
// refusal path runs) are reached as often as generous ones. Callers pass a
// flash size; a limit of gigabytes would let a far-flung extended address
// allocate that much, as documented, so the largest limit here is 1 MiB.
constexpr std::uint64_t kLimits[] = {0, 1, 4, 16, 255, 256, 4096, 65536, 1u << 20};

int Digit(std::uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

struct Expected {
  bool any = false;
  std::uint64_t lowest = 0;
  std::uint64_t highestEnd = 0;
  std::map<std::uint64_t, std::uint8_t> bytes;  // later records overwrite earlier ones
};

// A straightforward reading of the records, one line at a time, kept apart
// from the reader's own scanner so that the two can disagree.
Expected ReadPlainly(const std::uint8_t* text, std::size_t size) {
  Expected out;
  std::uint64_t base = 0;
  std::size_t i = 0;
  while (i < size) {
    std::size_t lineEnd = i;
    while (lineEnd < size && text[lineEnd] != '\r' && text[lineEnd] != '\n')
      ++lineEnd;
    const std::size_t start = i;
    i = lineEnd;
    while (i < size && (text[i] == '\r' || text[i] == '\n'))
      ++i;
    if (start == lineEnd || text[start] != ':' || lineEnd - start == 1)
      continue;
    const std::size_t digits = lineEnd - start - 1;
    if (digits % 2 != 0)
      return out;
    std::vector<std::uint8_t> bytes;
    for (std::size_t d = start + 1; d < lineEnd; d += 2) {
      const int high = Digit(text[d]);
      const int low = Digit(text[d + 1]);
      if (high < 0 || low < 0)
        return out;
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    if (bytes.size() < 5 || bytes[0] + 5u != bytes.size())
      return out;
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
      sum += b;
    if (sum % 256 != 0)
      return out;
    const unsigned count = bytes[0];
    const unsigned address = bytes[1] * 256u + bytes[2];
    const unsigned type = bytes[3];
    if (type == 0) {
      const std::uint64_t at = base + address;
      if (!out.any || at < out.lowest)
        out.lowest = at;
      if (!out.any || at + count > out.highestEnd)
        out.highestEnd = at + count;
      out.any = true;
      for (unsigned k = 0; k < count; ++k)
        out.bytes[at + k] = bytes[4 + k];
    } else if (type == 2 || type == 4) {
      if (count == 2 && address == 0)
        base = std::uint64_t{bytes[4] * 256u + bytes[5]} << (type == 2 ? 4 : 16);
    } else if (type == 1 || type > 5) {
      return out;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::uint64_t limit = kLimits[data[0] % (sizeof kLimits / sizeof kLimits[0])];
  const std::uint8_t* text = data + 1;
  const std::size_t textSize = size - 1;

  fq::ByteBlock block(text, text + textSize);
  const fq::HexReadResult result = fq::ReadIntelHex(block, limit);
  const Expected expected = ReadPlainly(text, textSize);
  const std::uint64_t length = expected.any && expected.highestEnd > expected.lowest
                                   ? expected.highestEnd - expected.lowest
                                   : 0;

  switch (result.status) {
    case fq::HexReadStatus::NoImage:
      if (length != 0 || result.length != 0 || !block.empty())
        std::abort();
      break;
    case fq::HexReadStatus::TooLarge:
      if (length == 0 || result.length != length || length <= limit)
        std::abort();
      if (block != fq::ByteBlock(text, text + textSize))
        std::abort();
      break;
    case fq::HexReadStatus::Image: {
      if (length == 0 || result.length != length || length > limit || block.size() != length)
        std::abort();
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
