// Reading and writing the fields of the library's records: 8-bit texts in
// fixed-size fields, and the 32-bit block handles that stand for addresses.
// Texts are UTF-8 ("ANSI" here); field sizes come from the record types, so
// no caller can pass a wrong one.
#pragma once

#include "CodePage.h"
#include "vantic.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fq::adapter {

// The address of the block a handle names; nullptr for 0 and unknown handles.
void* ResolveBlock(std::uint32_t handle);

// The "text,number|text,number..." list of a list option, or empty when the
// option has none. The text belongs to the library.
std::string_view OptionChoicesText(const OptionEntry& option);

// Copies `text` into a NUL-terminated text field, cut at a character
// boundary to fit; the rest of the field is zeroed. Returns the bytes kept.
template <std::size_t N>
std::size_t CopyToRecordField(char (&field)[N], std::string_view text) {
  return platform::CopyToField(text, field, N, platform::FieldEnd::Nul, 0);
}

// Copies `text` into a byte field that need not end with a NUL (customer
// string, serial string), cut at a character boundary; the rest is `pad`.
template <std::size_t N>
std::size_t CopyToRecordBytes(std::uint8_t (&field)[N], std::string_view text, std::uint8_t pad) {
  return platform::CopyToField(text, field, N, platform::FieldEnd::NoNul, pad);
}

// The text of a field up to its first NUL, or the whole field when the NUL
// is missing; never reads past the field.
template <std::size_t N>
std::string ReadRecordField(const char (&field)[N]) {
  return platform::ReadField(field, N);
}

// The text of a byte field up to its first NUL or `stop` byte (0xFF for
// 0xFF-padded fields) or the field's end.
template <std::size_t N>
std::string ReadRecordBytes(const std::uint8_t (&field)[N], int stop = -1) {
  return platform::ReadField(field, N, stop);
}

}  // namespace fq::adapter
