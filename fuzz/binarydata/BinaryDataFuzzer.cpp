// The "BinaryData" clipboard block comes from any program. Decoding must
// stay inside the block whatever its count field claims; and what our own
// Copy puts on the clipboard must decode to exactly the copied bytes, with a
// text dump that holds the same bytes. Pasting a block writes exactly its
// usable bytes at the selection start or the caret, cut at the buffer's end,
// and nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HexClipboardData.h"
#include "HexEditCore.h"

namespace {

// Input modes, chosen by the first byte modulo kModes.
constexpr std::uint8_t kDecode = 0;  // the rest is a clipboard block
constexpr std::uint8_t kEncode = 1;  // first, last, row width, then the data
constexpr std::uint8_t kPaste = 2;   // buffer length, caret, flags, then a block
// Must stay one more than the highest mode, as it is the divisor that picks the mode.
constexpr std::uint8_t kModes = 3;

// Works out the expected result from the raw bytes and aborts on any difference. Under four bytes
// the block must be refused; otherwise it must be accepted, even when its count is too large. For
// FF FF FF FF 01 02 03 the count is 4294967295 and the usable length is 3.
void CheckDecode(const std::uint8_t* data, std::size_t size) {
  // A block of exactly `size` bytes of its own, so that any read past it is
  // reported.
  auto block = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
  if (size != 0)
    std::memcpy(block.get(), data, size);
  // An empty block is passed as a null pointer, so the decoder has to look at the size before it
  // reads.
  const std::uint8_t* start = size == 0 ? nullptr : block.get();
  fq::hexedit::BinaryBlock decoded;
  const bool ok = fq::hexedit::DecodeBinaryBlock(start, size, &decoded);
  if (size < 4) {
    if (ok)
      std::abort();
    return;
  }
  if (!ok)
    std::abort();
  // The count is little-endian: 03 00 00 00 is 3. Widening each byte to unsigned first keeps a top
  // byte of 0x80 or more from being shifted into the sign bit of an int.
  const std::uint32_t count = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                              std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
  // The count must come back as claimed, with only the usable length cut. The bytes must point
  // into the block itself, so a decoded result is valid only while its block lives.
  if (decoded.count != count || decoded.bytes != block.get() + 4 ||
      decoded.usable != std::min<std::size_t>(count, size - 4))
    std::abort();
  if (decoded.usable != 0 && std::memcmp(decoded.bytes, data + 4, decoded.usable) != 0)
    std::abort();
}

// Lower-case digits give -1 like any other character, which is how CheckEncode insists on upper
// case.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Takes five bytes of parameters and at least one of data, so the length used as a divisor below
// is never zero.
void CheckEncode(const std::uint8_t* data, std::size_t size) {
  if (size < 6)
    return;
  const std::uint32_t rawFirst = data[0] | data[1] << 8;
  const std::uint32_t rawLast = data[2] | data[3] << 8;
  // Gives widths of 0 to 39. Zero is kept in as an edge case, and the dump is then held to one
  // byte per row.
  const std::uint32_t bytesPerRow = data[4] % 40;
  data += 5;
  size -= 5;
  const auto length = static_cast<std::uint32_t>(size);
  // Folds any two numbers into first <= last < length. With length 10, 23 becomes first 3, and 9
  // becomes last 3 + 9 % 7 = 5, so n is 3.
  const std::uint32_t first = rawFirst % length;
  const std::uint32_t last = first + rawLast % (length - first);
  const std::uint32_t n = last - first + 1;

  const fq::hexedit::ClipboardPayload payload =
      fq::hexedit::BuildClipboardPayload(data, first, last, bytesPerRow);
  fq::hexedit::BinaryBlock decoded;
  if (!fq::hexedit::DecodeBinaryBlock(payload.block.data(), payload.block.size(), &decoded))
    std::abort();
  if (payload.block.size() != 4 + std::size_t{n} || decoded.count != n || decoded.usable != n ||
      std::memcmp(decoded.bytes, data + first, n) != 0)
    std::abort();

  // The dump: lines ending in '\n', pairs of upper-case digits split by
  // single spaces, no line longer than a row, the copied bytes in order.
  const std::uint32_t row = bytesPerRow == 0 ? 1 : bytesPerRow;
  const std::string& text = payload.text;
  // Once the text is known to end in a newline, the search for a line's end in the loop below
  // always finds one.
  if (text.empty() || text.back() != '\n')
    std::abort();
  std::vector<std::uint8_t> bytes;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    const std::size_t lineEnd = text.find('\n', lineStart);
    std::size_t i = lineStart;
    while (i < lineEnd && text[i] == ' ')
      ++i;
    // Each skipped place is three columns wide, two digits and a space, and only the first line
    // may be indented. Six spaces count as two places, so at a width of 8 that line has room for
    // six bytes.
    const std::size_t indent = i - lineStart;
    if (indent % 3 != 0 || (indent != 0 && lineStart != 0))
      std::abort();
    std::size_t onLine = indent / 3;
    // Leaves only when a pair ends exactly at the newline. A space must be followed by another
    // pair, so blank lines and trailing spaces abort.
    for (;;) {
      if (lineEnd - i < 2)
        std::abort();
      const int high = HexValue(text[i]);
      const int low = HexValue(text[i + 1]);
      if (high < 0 || low < 0)
        std::abort();
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
      ++onLine;
      i += 2;
      if (i == lineEnd)
        break;
      if (text[i] != ' ')
        std::abort();
      ++i;
    }
    if (onLine > row)
      std::abort();
    lineStart = lineEnd + 1;
  }
  // The sizes are compared first, so that memcmp never reads past the collected bytes.
  if (bytes.size() != n || std::memcmp(bytes.data(), data + first, n) != 0)
    std::abort();
}

// Pastes into a small buffer of 0 to 255 bytes and compares the contents, caret and selection with
// a result worked out here independently.
void CheckPaste(const std::uint8_t* data, std::size_t size) {
  if (size < 3)
    return;
  const std::uint32_t length = data[0];
  const std::uint32_t caret = length == 0 ? 0 : data[1] % length;
  const bool selectAll = (data[2] & 1) != 0;
  const bool locked = (data[2] & 2) != 0;
  data += 3;
  size -= 3;
  auto block = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
  if (size != 0)
    std::memcpy(block.get(), data, size);

  std::vector<std::uint8_t> before(length);
  // As 7 is odd, the values differ at all offsets a buffer can have, so bytes that moved within
  // the buffer are noticed.
  for (std::uint32_t i = 0; i < length; ++i)
    before[i] = static_cast<std::uint8_t>(i * 7 + 3);
  fq::hexedit::HexEditCore core;
  core.AssignData(before.data(), length);
  core.PositionCaret(caret, true);
  if (selectAll)
    core.SelectWhole();
  core.SetEditLock(locked);
  // Read before pasting, because a paste that writes something replaces the selection.
  const bool selected = core.selection().Exists();
  const std::uint32_t selectionStart = selected ? core.selection().start() : 0;
  const std::uint32_t selectionEnd = selected ? core.selection().end() : 0;

  core.Paste(size == 0 ? nullptr : block.get(), size);
  // Pasting overwrites in place and must never change the length.
  if (core.length() != length)
    std::abort();
  const std::uint8_t* after = core.data();
  std::size_t written = 0;
  std::uint32_t at = 0;
  // In all other cases nothing may be written: the editor is locked, the buffer is empty, or the
  // block lacks a whole count field.
  if (!locked && length != 0 && size >= 4) {
    const std::uint32_t count = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
    at = selected ? selectionStart : caret;
    // The smallest of the claimed count, the bytes present and the room left. With 8 bytes, the
    // caret at 6, a count of 9 and 9 bytes present, two are written. The end of a selection sets
    // no limit.
    written = std::min<std::size_t>({count, size - 4, length - at});
  }
  for (std::uint32_t i = 0; i < length; ++i) {
    // Testing i >= at first matters, as i - at would wrap round for smaller offsets.
    const bool inBlock = i >= at && i - at < written;
    if (after[i] != (inBlock ? data[4 + (i - at)] : before[i]))
      std::abort();
  }
  if (length != 0 && core.caretOffset() >= length)
    std::abort();
  // A paste that writes nothing must leave caret and selection alone. Otherwise the pasted bytes
  // become the selection with the caret on the last one: three bytes at offset 5 select 5 to 7 and
  // put the caret at 7.
  if (written == 0) {
    if (core.caretOffset() != caret || core.selection().Exists() != selected ||
        (selected &&
         (core.selection().start() != selectionStart || core.selection().end() != selectionEnd)))
      std::abort();
  } else if (!core.selection().Exists() || core.selection().start() != at ||
             core.selection().end() != at + written - 1 || core.caretOffset() != at + written - 1) {
    std::abort();
  }
}

// The folder must already exist, since fopen does not create it. Any failure to open or write ends
// the process with status 1.
void WriteSample(const char* folder, const std::string& name,
                 const std::vector<std::uint8_t>& data) {
  const std::string path = std::string(folder) + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data.data(), 1, data.size(), file) != data.size())
    std::exit(1);
  std::fclose(file);
}

void WriteCorpus(const char* folder) {
  int n = 0;
  const std::uint32_t widths[] = {8, 16, 32};
  for (std::uint32_t length : {1u, 3u, 16u, 17u, 100u, 600u}) {
    std::vector<std::uint8_t> data(length);
    for (std::uint32_t i = 0; i < length; ++i)
      data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::uint32_t first = length > 4 ? 2 : 0;
    const std::uint32_t last = length - 1;
    const fq::hexedit::ClipboardPayload payload =
        fq::hexedit::BuildClipboardPayload(data.data(), first, last, widths[n % 3]);
    // The mode byte leads each sample, because LLVMFuzzerTestOneInput strips it before passing on
    // the rest.
    std::vector<std::uint8_t> whole = {kDecode};
    whole.insert(whole.end(), payload.block.begin(), payload.block.end());
    WriteSample(folder, "block" + std::to_string(n), whole);
    // Cut short: the count field promises more than the block holds.
    whole.resize(whole.size() / 2 + 1);
    // For length 16 this keeps the count of 14 but only 5 data bytes. For length 1 it leaves 3
    // bytes after the mode, less than the count field itself.
    WriteSample(folder, "short" + std::to_string(n), whole);

    std::vector<std::uint8_t> encode = {kEncode,
                                        static_cast<std::uint8_t>(first),
                                        0,
                                        static_cast<std::uint8_t>(last),
                                        static_cast<std::uint8_t>(last >> 8),
                                        static_cast<std::uint8_t>(widths[n % 3])};
    encode.insert(encode.end(), data.begin(), data.end());
    WriteSample(folder, "encode" + std::to_string(n), encode);
    ++n;
  }
  WriteSample(folder, "huge-count", {kDecode, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});
  // Paste samples hold the mode, buffer length, caret and flags (1 selects all, 2 locks), then the
  // four count bytes and the data.
  WriteSample(folder, "paste-at-caret", {kPaste, 32, 5, 0, 3, 0, 0, 0, 0xAA, 0xBB, 0xCC});
  WriteSample(folder, "paste-past-end", {kPaste, 8, 6, 0, 9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  WriteSample(folder, "paste-selection", {kPaste, 16, 9, 1, 2, 0, 0, 0, 0x11, 0x22});
  WriteSample(folder, "paste-locked", {kPaste, 16, 0, 2, 1, 0, 0, 0, 0x11});
  WriteSample(folder, "paste-empty", {kPaste, 16, 4, 0, 0, 0, 0, 0});
  // Claims 65535 bytes but holds one, so only 0x5A is written, at offset 2.
  WriteSample(folder, "paste-short-count", {kPaste, 16, 2, 0, 0xFF, 0xFF, 0, 0, 0x5A});
  WriteSample(folder, "three-bytes", {kDecode, 1, 0, 0});
}

}  // namespace

// libFuzzer calls this once before the first input. With FQ_FUZZ_CORPUS set, the process only
// writes the seed files into that folder and exits without fuzzing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("FQ_FUZZ_CORPUS")) {
    WriteCorpus(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  // The modulo gives every first byte a mode, so no input is wasted: 0xFF is 255, a multiple of 3,
  // and means decoding.
  switch (data[0] % kModes) {
    case kDecode:
      CheckDecode(data + 1, size - 1);
      break;
    case kEncode:
      CheckEncode(data + 1, size - 1);
      break;
    default:
      CheckPaste(data + 1, size - 1);
      break;
  }
  return 0;
}
