#include "IntelHex.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fq::buffer {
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

constexpr std::array<std::uint8_t, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};
constexpr std::uint8_t kCtrlZ = 0x1A;

enum RecordType : std::uint8_t {
  kData = 0,
  kEndOfFile = 1,
  kExtendedSegment = 2,
  kStartSegment = 3,
  kExtendedLinear = 4,
  kStartLinear = 5
};

bool IsBlank(std::uint8_t c) {
  return c == ' ' || c == '\t';
}

bool IsLineEnd(std::uint8_t c) {
  return c == '\r' || c == '\n';
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

IntelHexReader::IntelHexReader(std::uint64_t maxLength, std::uint64_t textLength)
    // Every data byte takes two digits of the text.
    : maxLength_(maxLength), sizeHint_(textLength / 2) {}

bool IntelHexReader::Feed(ByteView piece) {
  const std::uint8_t* next = piece.data();
  const std::uint8_t* const end = next + piece.size();
  while (next != end) {
    switch (state_) {
      case State::Done:
        return false;

      case State::ByteOrderMark:
        if (*next == kByteOrderMark[bomMatched_]) {
          ++next;
          if (++bomMatched_ == kByteOrderMark.size())
            state_ = State::LineStart;
          break;
        }
        if (bomMatched_ != 0) {  // the start of a mark, then something else
          Refuse();
          return false;
        }
        state_ = State::LineStart;  // no mark: the same character starts the first line
        break;

      case State::LineStart: {
        const std::uint8_t c = *next++;
        if (c == ':') {
          state_ = State::Digits;
          recordLength_ = 0;
          highDigit_ = -1;
          sum_ = 0;
          afterCr_ = false;
        } else if (IsLineEnd(c)) {
          LineBreak(c);
        } else if (IsBlank(c)) {
          afterCr_ = false;
        } else if (c == kCtrlZ) {
          state_ = State::CtrlZ;
          afterCr_ = false;
        } else {
          Refuse();
          return false;
        }
        break;
      }

      case State::Digits: {
        // Nearly every character of a text is a digit: they go through here.
        while (next != end) {
          const int digit = kDigit[*next];
          if (digit < 0)
            break;
          ++next;
          if (highDigit_ < 0) {
            highDigit_ = digit;
            continue;
          }
          if (recordLength_ == record_.size()) {
            Refuse();
            return false;
          }
          const auto byte = static_cast<std::uint8_t>(highDigit_ << 4 | digit);
          record_[recordLength_++] = byte;
          sum_ = static_cast<std::uint8_t>(sum_ + byte);
          highDigit_ = -1;
        }
        if (next == end)
          break;
        const std::uint8_t c = *next++;
        if (IsBlank(c)) {
          state_ = State::Trailing;
          break;
        }
        if (!CloseRecord(c))
          return false;
        break;
      }

      case State::Trailing: {
        const std::uint8_t c = *next++;
        if (IsBlank(c))
          break;
        if (!CloseRecord(c))
          return false;
        break;
      }

      case State::CtrlZ: {
        const std::uint8_t c = *next++;
        if (IsLineEnd(c)) {
          LineBreak(c);
        } else if (IsBlank(c) || c == kCtrlZ) {
          afterCr_ = false;
        } else {
          Refuse();
          return false;
        }
        break;
      }
    }
  }
  return state_ != State::Done;
}

HexReadResult IntelHexReader::Finish() {
  // A last record without a line end.
  if (state_ == State::Digits || state_ == State::Trailing)
    EndRecord();
  if (!refused_ && !anyRecord_)
    Refuse();

  HexReadResult result;
  if (refused_) {
    result.status = HexReadStatus::BadLine;
    result.line = badLine_;
    return result;
  }
  if (!anyData_)
    return result;
  result.length = end_ - lowest_;
  if (tooLarge_) {
    result.status = HexReadStatus::TooLarge;
    return result;
  }
  if (front_ != 0)
    store_.erase(store_.begin(), store_.begin() + static_cast<std::ptrdiff_t>(front_));
  front_ = 0;
  result.status = HexReadStatus::Image;
  result.image = std::move(store_);
  return result;
}

void IntelHexReader::LineBreak(std::uint8_t c) {
  // CR LF is one line end; CR alone and LF alone are one each.
  if (c == '\n' && afterCr_) {
    afterCr_ = false;
    return;
  }
  ++line_;
  afterCr_ = c == '\r';
}

void IntelHexReader::Refuse() {
  refused_ = true;
  badLine_ = line_;
  state_ = State::Done;
  ByteBlock().swap(store_);
  front_ = 0;
}

// The line's digits are all read: checks the record and applies it.
// The character after a record's digits and blanks: a line end or a final
// Ctrl-Z closes the record, anything else refuses the line. False when
// reading stops here.
bool IntelHexReader::CloseRecord(std::uint8_t c) {
  if (!IsLineEnd(c) && c != kCtrlZ) {
    Refuse();
    return false;
  }
  EndRecord();
  if (state_ == State::Done)
    return false;
  if (c == kCtrlZ)
    state_ = State::CtrlZ;
  else
    LineBreak(c);
  return true;
}

void IntelHexReader::EndRecord() {
  // count, two address bytes, type, the data and the checksum
  if (highDigit_ >= 0 || recordLength_ < 5 || std::size_t{record_[0]} + 5 != recordLength_ ||
      sum_ != 0) {
    Refuse();
    return;
  }
  const std::uint8_t count = record_[0];
  const auto address = static_cast<std::uint16_t>(record_[1] << 8 | record_[2]);
  const std::uint8_t* data = record_.data() + 4;
  state_ = State::LineStart;
  switch (record_[3]) {
    case kData:
      if (count != 0)
        PutData(base_ + address, data, count);
      break;
    case kEndOfFile:
      if (count != 0) {
        Refuse();
        return;
      }
      state_ = State::Done;
      break;
    case kExtendedSegment:
    case kExtendedLinear: {
      // Any other form would leave the following data at a guessed address.
      if (count != 2 || address != 0) {
        Refuse();
        return;
      }
      const std::uint64_t value = std::uint64_t{data[0]} << 8 | data[1];
      base_ = record_[3] == kExtendedSegment ? value << 4 : value << 16;
      break;
    }
    case kStartSegment:
    case kStartLinear:
      if (count != 4) {
        Refuse();
        return;
      }
      break;
    default:
      Refuse();
      return;
  }
  anyRecord_ = true;
}

void IntelHexReader::PutData(std::uint64_t address, const std::uint8_t* data, std::size_t count) {
  const std::uint64_t dataEnd = address + count;
  if (!anyData_) {
    anyData_ = true;
    lowest_ = address;
    end_ = address;
    if (count <= maxLength_) {
      // Reserved, not touched: pages the image never reaches cost nothing.
      store_.reserve(static_cast<std::size_t>(
          std::min(std::max<std::uint64_t>(sizeHint_, count), maxLength_)));
    }
  }
  const std::uint64_t newLowest = std::min(lowest_, address);
  const std::uint64_t newEnd = std::max(end_, dataEnd);
  if (tooLarge_ || newEnd - newLowest > maxLength_) {
    if (!tooLarge_) {
      tooLarge_ = true;
      ByteBlock().swap(store_);
      front_ = 0;
    }
    lowest_ = newLowest;
    end_ = newEnd;
    return;
  }
  if (newLowest < lowest_)
    GrowFront(lowest_ - newLowest);
  if (newEnd > end_)
    GrowBack(newEnd - end_);
  std::memcpy(store_.data() + front_ + (address - lowest_), data, count);
}

// Makes room for `room` more bytes below the image. The slack grows with the
// image, so records that run downwards move the data only a few times.
void IntelHexReader::GrowFront(std::uint64_t room) {
  if (front_ < room) {
    const std::uint64_t span = end_ - lowest_;
    // The new span fits the limit, so the limit leaves room for `room`.
    const std::uint64_t slack = std::min(std::max(room, span), maxLength_ - span);
    ByteBlock grown;
    grown.reserve(static_cast<std::size_t>(slack + span));
    grown.resize(static_cast<std::size_t>(slack), 0xFF);
    grown.insert(grown.end(), store_.begin() + static_cast<std::ptrdiff_t>(front_), store_.end());
    store_.swap(grown);
    front_ = static_cast<std::size_t>(slack);
  }
  front_ -= static_cast<std::size_t>(room);
  lowest_ -= room;
}

// Makes room for `room` more bytes above the image, filled with 0xFF.
void IntelHexReader::GrowBack(std::uint64_t room) {
  const std::uint64_t needed = store_.size() + room;
  if (needed > store_.capacity()) {
    const std::uint64_t limit = SaturatingAdd(front_, maxLength_);
    const std::uint64_t doubled =
        std::min<std::uint64_t>(2 * std::uint64_t{store_.capacity()}, limit);
    store_.reserve(static_cast<std::size_t>(std::max(needed, doubled)));
  }
  store_.resize(static_cast<std::size_t>(needed), 0xFF);
  end_ += room;
}

HexReadResult ReadIntelHex(ByteView text, std::uint64_t maxLength) {
  IntelHexReader reader(maxLength, text.size());
  reader.Feed(text);
  return reader.Finish();
}

}  // namespace fq::buffer
