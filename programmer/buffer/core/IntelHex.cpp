#include "IntelHex.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace fq {
namespace {

// Digit values of the hexadecimal digits; -1 for every other character.
constexpr std::array<std::int8_t, 256> MakeDigitTable() {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    // Letters carry bit 0x40; (c + 9) mod 16 maps both letter cases to 10..15.
    table[static_cast<std::size_t>(c)] =
        digit ? static_cast<std::int8_t>((c & 0x40) != 0 ? (c + 9) % 16 : c % 16) : -1;
  }
  return table;
}
constexpr std::array<std::int8_t, 256> kDigit = MakeDigitTable();

enum RecordType : std::uint8_t {
  kData = 0,
  kEndOfFile = 1,
  kExtendedSegment = 2,
  kStartSegment = 3,
  kExtendedLinear = 4,
  kStartLinear = 5
};

// One record as a line holds it, checksum verified.
struct Record {
  std::uint8_t count = 0;
  std::uint16_t address = 0;
  std::uint8_t type = 0;
  const std::uint8_t* data = nullptr;  // `count` bytes, valid until the next Next()
};

// Walks the records of a HEX text the way each pass reads them. Lines are
// split at runs of CR and LF; lines that do not start with ':' and lines with
// nothing after the colon are passed over; a line the format forbids or whose
// checksum fails ends the walk.
class RecordScanner {
 public:
  RecordScanner(const std::uint8_t* text, std::size_t length) : next_(text), end_(text + length) {}

  // False at the end of the text or of the readable records.
  bool Next(Record& record) {
    for (;;) {
      while (next_ != end_ && IsLineEnd(*next_))
        ++next_;
      if (next_ == end_)
        return false;
      if (*next_ != ':') {
        SkipLine();
        continue;
      }
      ++next_;
      if (next_ == end_ || IsLineEnd(*next_))
        continue;
      if (!DecodeLine()) {
        next_ = end_;  // later lines are not read either
        return false;
      }
      record.count = bytes_[0];
      record.address = static_cast<std::uint16_t>(bytes_[1] << 8 | bytes_[2]);
      record.type = bytes_[3];
      record.data = bytes_.data() + 4;
      return true;
    }
  }

 private:
  static bool IsLineEnd(std::uint8_t c) { return c == '\r' || c == '\n'; }

  void SkipLine() {
    while (next_ != end_ && !IsLineEnd(*next_))
      ++next_;
  }

  // Decodes the digits after the colon into bytes_ and checks the line:
  // only digit pairs up to the line end, a count that matches, a zero sum.
  bool DecodeLine() {
    std::size_t length = 0;
    std::uint8_t sum = 0;
    while (next_ != end_ && !IsLineEnd(*next_)) {
      if (length == bytes_.size() || end_ - next_ < 2)
        return false;
      const int high = kDigit[next_[0]];
      const int low = kDigit[next_[1]];
      if (high < 0 || low < 0)
        return false;
      const auto byte = static_cast<std::uint8_t>(high << 4 | low);
      bytes_[length++] = byte;
      sum = static_cast<std::uint8_t>(sum + byte);
      next_ += 2;
    }
    // count, two address bytes, type, the data and the checksum
    if (length < 5 || std::size_t{bytes_[0]} + 5 != length)
      return false;
    return sum == 0;
  }

  const std::uint8_t* next_;                   // first character not yet read
  const std::uint8_t* end_;                    // one past the last character of the text
  std::array<std::uint8_t, 5 + 255> bytes_{};  // the current line's bytes
};

// Applies an extended address record; false when the record does not have
// the one form that sets the base (two data bytes, address field 0).
bool ExtendedBase(const Record& record, std::uint64_t& base) {
  if (record.count != 2 || record.address != 0)
    return false;
  const std::uint64_t value = std::uint64_t{record.data[0]} << 8 | record.data[1];
  base = record.type == kExtendedSegment ? value << 4 : value << 16;
  return true;
}

// Runs one pass and hands every data record with its absolute address to
// `onData`. Both passes read exactly the same records.
template <typename OnData>
void RunPass(const ByteBlock& text, OnData&& onData) {
  RecordScanner scanner(text.data(), text.size());
  std::uint64_t base = 0;  // extended address, restarts at 0 each pass
  Record record;
  while (scanner.Next(record)) {
    switch (record.type) {
      case kData:
        onData(base + record.address, record);
        break;
      case kExtendedSegment:
      case kExtendedLinear:
        ExtendedBase(record, base);
        break;
      case kStartSegment:
      case kStartLinear:
        break;
      default:  // end of file and unknown types end the pass
        return;
    }
  }
}

}  // namespace

HexReadResult ReadIntelHex(ByteBlock& block, std::uint64_t maxLength) {
  bool anyData = false;
  std::uint64_t lowest = 0;
  std::uint64_t highestEnd = 0;  // one past the last data byte
  RunPass(block, [&](std::uint64_t address, const Record& record) {
    const std::uint64_t end = address + record.count;
    if (!anyData) {
      lowest = address;
      highestEnd = end;
      anyData = true;
      return;
    }
    lowest = std::min(lowest, address);
    highestEnd = std::max(highestEnd, end);
  });

  HexReadResult result;
  if (!anyData || highestEnd <= lowest) {
    block.clear();
    block.shrink_to_fit();
    return result;
  }
  result.length = highestEnd - lowest;
  if (result.length > maxLength) {
    result.status = HexReadStatus::TooLarge;
    return result;
  }

  ByteBlock image(static_cast<std::size_t>(result.length), 0xFF);
  RunPass(block, [&](std::uint64_t address, const Record& record) {
    const std::uint64_t offset = address - lowest;
    if (record.count != 0 && offset + record.count <= image.size())
      std::memcpy(image.data() + offset, record.data, record.count);
  });
  block.swap(image);
  result.status = HexReadStatus::Image;
  return result;
}

}  // namespace fq
