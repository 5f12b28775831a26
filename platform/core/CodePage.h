// Text encodings of the programs. The "ANSI" 8-bit texts of records and
// files are UTF-8 on this platform; the Chinese halves of the adapter
// library's option labels are code page 936 (GBK); user-interface texts are
// UTF-16. Malformed input never fails a conversion: an undecodable byte
// becomes U+FFFD, a character that GBK cannot hold becomes '?'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Code page 936 (GBK) to UTF-8 and back, through iconv.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// UTF-8 and UTF-16.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// "ANSI" (8-bit system code page, UTF-8 here) and wide (UTF-16) texts.
inline std::u16string AnsiToWide(std::string_view ansi) {
  return Utf8ToUtf16(ansi);
}
inline std::string WideToAnsi(std::u16string_view wide) {
  return Utf16ToUtf8(wide);
}

// The length of the longest start of `text` that has at most `maxBytes`
// bytes and does not end inside a UTF-8 sequence.
std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes);
// `text` cut to at most `maxBytes` bytes, never inside a UTF-8 sequence.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

// The length in bytes of the longest start of `text` that is at most
// `maxUnits` UTF-16 units long and does not end inside a character: a
// four-byte character counts two units (a surrogate pair) and is kept or
// dropped whole; a malformed byte counts one, as the U+FFFD it converts to.
std::size_t Utf16CutLength(std::string_view text, std::size_t maxUnits);
// `text` cut to at most `maxUnits` UTF-16 units that way; the bytes kept are
// the text's own.
std::string CutUtf16(std::string_view text, std::size_t maxUnits);

// How a fixed 8-bit record field ends its text.
enum class FieldEnd {
  Nul,    // at most fieldSize - 1 text bytes, then a NUL
  NoNul,  // the text may fill the whole field; no NUL when it does
};

// Copies `text` into the field of `fieldSize` bytes at `field`, cut at a
// character boundary to fit; every byte after the text (and after its NUL
// for FieldEnd::Nul) is set to `pad`. Returns the number of text bytes kept.
std::size_t CopyToField(std::string_view text, void* field, std::size_t fieldSize,
                        FieldEnd end = FieldEnd::Nul, std::uint8_t pad = 0);
// The text of a field: its bytes up to the first NUL (or `stop`, when given
// a value 0..255, e.g. 0xFF for 0xFF-padded fields) or the field's end.
std::string ReadField(const void* field, std::size_t fieldSize, int stop = -1);

}  // namespace platform
