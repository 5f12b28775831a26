/*
 * Turns a byte range into the text and binary forms that go on the clipboard, and reads the binary
 * form back. Each formatter takes an inclusive range, returns an empty result for null data or a
 * reversed range, and counts in 64 bits. The hex dump and the plain hex text share one line writer
 * and differ in line width and indent. Nothing here keeps state between calls.
 */
#include "HexClipboardData.h"

#include <algorithm>

namespace fq::hexedit {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

void AppendLine(std::string& text, const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 0) {
      text.push_back(' ');
    }
    text.push_back(kHexDigits[bytes[i] >> 4]);
    text.push_back(kHexDigits[bytes[i] & 0x0F]);
  }
  text.push_back('\n');
}

// Lines of the two text copies: a fixed width that reads well whatever the
// editor's own row length is.
constexpr uint32_t kTextBytesPerLine = 16;

}  // namespace

std::string FormatCArray(const uint8_t* data, uint32_t first, uint32_t last) {
  if (data == nullptr || last < first) {
    return {};
  }
  // Widened before the addition: for the range 0 to 0xFFFFFFFF a 32-bit count would wrap to 0.
  const uint64_t n = uint64_t{last} - first + 1;
  std::string text = "const unsigned char data[" + std::to_string(n) + "] = {\n";
  text.reserve(text.size() + n * 6 + n / kTextBytesPerLine * 5 + 8);
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t byte = data[first + i];
    text += i % kTextBytesPerLine == 0 ? "    " : " ";
    text += "0x";
    text.push_back(kLowerHexDigits[byte >> 4]);
    text.push_back(kLowerHexDigits[byte & 0x0F]);
    if (i + 1 < n) {
      text.push_back(',');
    }
    if (i % kTextBytesPerLine == kTextBytesPerLine - 1 || i + 1 == n) {
      text.push_back('\n');
    }
  }
  text += "};\n";
  return text;
}

std::string FormatHexText(const uint8_t* data, uint32_t first, uint32_t last) {
  std::string text;
  if (data == nullptr || last < first) {
    return text;
  }
  const uint64_t n = uint64_t{last} - first + 1;
  // Exact size: two digits a byte, plus the blank or newline that follows them.
  text.reserve(n * 3);
  for (uint64_t done = 0; done < n; done += kTextBytesPerLine) {
    AppendLine(text, data + first + done,
               static_cast<uint32_t>(std::min<uint64_t>(kTextBytesPerLine, n - done)));
  }
  return text;
}

ClipboardPayload BuildClipboardPayload(const uint8_t* data, uint32_t first, uint32_t last,
                                       uint32_t bytesPerRow) {
  ClipboardPayload payload;
  if (data == nullptr || last < first) {
    return payload;
  }
  const uint32_t r = bytesPerRow == 0 ? 1 : bytesPerRow;
  const uint64_t n = uint64_t{last} - first + 1;

  payload.block.resize(4 + n);
  payload.block[0] = static_cast<uint8_t>(n);
  payload.block[1] = static_cast<uint8_t>(n >> 8);
  payload.block[2] = static_cast<uint8_t>(n >> 16);
  payload.block[3] = static_cast<uint8_t>(n >> 24);
  std::copy(data + first, data + first + n, payload.block.begin() + 4);

  // With 16 bytes a row and first = 5, 17 bytes start at column 0, while 18 bytes keep column 5:
  // 15 blanks, then 11 bytes on the first line.
  const uint32_t column = n - 1 > r ? first % r : 0;
  payload.text.reserve(n * 3 + 3 * column + n / r + 2);
  payload.text.append(3 * size_t{column}, ' ');
  const uint8_t* p = data + first;
  uint64_t left = n;
  uint64_t lineCount = std::min<uint64_t>(r - column, left);
  while (left > 0) {
    AppendLine(payload.text, p, static_cast<uint32_t>(lineCount));
    p += lineCount;
    left -= lineCount;
    lineCount = std::min<uint64_t>(r, left);
  }
  return payload;
}

bool DecodeBinaryBlock(const uint8_t* block, size_t size, BinaryBlock* out) {
  if (block == nullptr || size < 4) {
    return false;
  }
  // Assembled byte by byte, so neither alignment nor the machine's byte order matters.
  out->count = uint32_t{block[0]} | uint32_t{block[1]} << 8 | uint32_t{block[2]} << 16 |
               uint32_t{block[3]} << 24;
  out->bytes = block + 4;
  // A 10-byte block that claims 100 bytes yields 6 usable ones.
  out->usable = std::min<size_t>(out->count, size - 4);
  return true;
}

}  // namespace fq::hexedit
