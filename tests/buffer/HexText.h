// Builds Intel HEX lines with correct checksums for the buffer tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "CodeBuffer.h"

namespace fqtest {

// Puts length, address, type and data in front of a checksum. One data byte 01 at address 0 gives
// 01 00 00 00 01, sum 2, checksum FE, so the line is :0100000001FE. Length is cut to 8 bits and
// address to 16, so data must stay within 255 bytes.
inline std::string HexRecord(int type, unsigned address, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bytes = {
      static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
      static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  for (std::uint8_t b : bytes)
    sum = static_cast<std::uint8_t>(sum + b);
  // The negated sum makes all bytes of the record, checksum included, add up to 0 modulo 256.
  bytes.push_back(static_cast<std::uint8_t>(-sum));
  std::string line = ":";
  char pair[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    line += pair;
  }
  return line + "\r\n";
}

inline std::string DataRecord(unsigned address, const std::vector<std::uint8_t>& data) {
  return HexRecord(0, address, data);
}
// Sets the upper half of the addresses that follow: after LinearBase(1) a data record at 0 lies at
// 0x10000.
inline std::string LinearBase(unsigned upper16) {
  return HexRecord(4, 0,
                   {static_cast<std::uint8_t>(upper16 >> 8), static_cast<std::uint8_t>(upper16)});
}
// The segment counts in steps of 16 bytes, so 0x1000 also moves the base to 0x10000.
inline std::string SegmentBase(unsigned segment) {
  return HexRecord(2, 0,
                   {static_cast<std::uint8_t>(segment >> 8), static_cast<std::uint8_t>(segment)});
}
inline const char* EndOfFile() {
  return ":00000001FF\r\n";
}

// The image as data records of 16 bytes from address 0, then the end record.
inline std::string IntelHex(const std::vector<std::uint8_t>& image) {
  std::string text;
  for (std::size_t at = 0; at < image.size(); at += 16) {
    // The last record may be shorter: 20 bytes become records of 16 and 4.
    const std::size_t end = at + 16 < image.size() ? at + 16 : image.size();
    text += DataRecord(static_cast<unsigned>(at),
                       std::vector<std::uint8_t>(image.begin() + at, image.begin() + end));
  }
  return text + EndOfFile();
}

inline fq::buffer::ByteBlock Block(const std::string& text) {
  return fq::buffer::ByteBlock(text.begin(), text.end());
}

// Values wrap after 0xFF: four bytes from 0xFE are FE, FF, 00, 01.
inline std::vector<std::uint8_t> Counting(std::size_t n, std::uint8_t start = 0) {
  std::vector<std::uint8_t> data(n);
  for (std::size_t i = 0; i < n; ++i)
    data[i] = static_cast<std::uint8_t>(start + i);
  return data;
}

}  // namespace fqtest
