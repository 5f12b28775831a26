// Intel HEX text to a binary image. Addresses in the text only fix where the
// data lie relative to each other: the image starts at the lowest address
// that a data byte goes to, and gaps between records read as 0xFF.
//
// The text is read once, front to back, in pieces of any size, so a file
// streams through without its text being held beside the image. A text is
// taken whole or not at all: a line the format forbids refuses the load and
// names the line, since the records around it are not the file that was
// meant. What is accepted:
//  - a UTF-8 byte-order mark at the very start;
//  - blanks and tabs before the ':' and at the end of a line;
//  - CR, LF or CR LF line ends, and empty lines;
//  - a Ctrl-Z (0x1A) at the end, followed by nothing but line ends and
//    blanks;
//  - anything after the end-of-file record, which is not read.
// What is refused, with the line number (counted from 1, one per CR, LF or
// CR LF):
//  - before the end-of-file record, a non-blank line that does not start
//    with ':';
//  - an odd number of digits, a character that is not a hexadecimal digit,
//    a count that does not match the line, a line of fewer than five bytes;
//  - a checksum that fails;
//  - an extended address record (type 2 or 4) that is not two data bytes at
//    address 0, a start address record (type 3 or 5) that is not four data
//    bytes, and record types above 5;
//  - a text without any record (the line where the text ended).
// Records with no data bytes do not move the start or the end of the image.
#pragma once

#include <array>
#include <cstdint>

#include "CodeBuffer.h"

namespace fq::buffer {

enum class HexReadStatus {
  Image,     // `image` holds the image
  NoImage,   // well-formed records, but no data byte among them; `image` is empty
  BadLine,   // `line` is not a readable record; nothing is kept
  TooLarge,  // the records span more than the caller accepts; nothing is kept
};

struct HexReadResult {
  HexReadStatus status = HexReadStatus::NoImage;
  std::uint64_t length = 0;  // image length; for TooLarge the length the records span
  std::uint64_t line = 0;    // BadLine: the line at fault, counted from 1
  ByteBlock image;
};

// Reads one HEX text handed over in consecutive pieces.
//
// Guarantees: the result does not depend on how the text is cut into pieces;
// an image is never built past `maxLength` bytes, however far apart the
// addresses lie (the span is still measured to the end, and a bad line found
// later wins over TooLarge); besides the image it holds one line's bytes,
// and only records that run downwards cost slack below the image, at most
// the image's own size.
class IntelHexReader {
 public:
  // `maxLength`: the longest image the caller accepts. `textLength`: the
  // text's length when known (0 when not), to size the image in one go.
  explicit IntelHexReader(std::uint64_t maxLength, std::uint64_t textLength = 0);

  // Reads the next piece. False once the outcome no longer depends on what
  // follows (a bad line, or the end-of-file record), so the caller may stop
  // reading.
  bool Feed(ByteView piece);
  // The text has ended: the outcome.
  HexReadResult Finish();

 private:
  enum class State : std::uint8_t {
    ByteOrderMark,  // at the start: matching a byte-order mark
    LineStart,      // before the ':' of a record: blanks and line ends
    Digits,         // the digits of a record
    Trailing,       // blanks after a record's digits
    CtrlZ,          // after a Ctrl-Z: only line ends and blanks may follow
    Done,           // end-of-file record read, or a line refused
  };

  void LineBreak(std::uint8_t c);
  bool CloseRecord(std::uint8_t c);
  void EndRecord();
  void Refuse();
  void PutData(std::uint64_t address, const std::uint8_t* data, std::size_t count);
  void GrowFront(std::uint64_t room);
  void GrowBack(std::uint64_t room);

  State state_ = State::ByteOrderMark;
  std::uint64_t maxLength_;
  std::uint64_t sizeHint_;      // bytes to reserve for the image at the first data record
  std::uint64_t line_ = 1;      // the line being read
  bool afterCr_ = false;        // the last character was a CR: an LF now ends no new line
  std::size_t bomMatched_ = 0;  // bytes of the byte-order mark seen so far
  bool anyRecord_ = false;      // a well-formed record was read
  bool refused_ = false;        // `badLine_` holds the line at fault
  std::uint64_t badLine_ = 0;
  std::uint64_t base_ = 0;  // extended address from the last type 2 or 4 record

  // The record being read: its bytes so far, a pending high digit and the sum.
  std::array<std::uint8_t, 5 + 255> record_{};
  std::size_t recordLength_ = 0;
  int highDigit_ = -1;
  std::uint8_t sum_ = 0;

  // The image: addresses [lowest_, end_) once `anyData_`. While it fits the
  // caller's limit, store_ holds `front_` bytes of 0xFF slack (room to grow
  // downwards without moving the data each time), then the image.
  bool anyData_ = false;
  bool tooLarge_ = false;
  std::uint64_t lowest_ = 0;
  std::uint64_t end_ = 0;
  ByteBlock store_;
  std::size_t front_ = 0;
};

// The whole text in one piece.
HexReadResult ReadIntelHex(ByteView text, std::uint64_t maxLength);

}  // namespace fq::buffer
