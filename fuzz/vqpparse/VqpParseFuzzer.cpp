// The project file decoder on its own, many times faster than a load through
// the C interface. A refused file leaves the output untouched; an accepted
// one is a project the encoder writes back byte for byte (apart from the one
// reserved byte, which the decoder skips, and the CRC that covers it).
//
// Input: one control byte, then the file. Bit 1 of the control byte repairs
// the header sizes and the CRC-32 first, so the field checks are reached.
#include "VqpFormat.h"
#include "VqpRepair.h"

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using vqpfuzz::kRepairBit;
using vqpfuzz::PutCrc;
using vqpfuzz::Repair;

// The byte after formatTag: header, partId, partName, options, two
// checksums, four single bytes, fillUnused, appVersion, formatTag.
constexpr std::size_t kReservedOffset = 16 + 4 + 32 + VANTIC_MAX_OPTIONS * 12 + 4 + 4 + 4 + 2 + 1;

// A project with every field set to something no input is likely to hold.
vantic::Project Sentinel() {
  vantic::Project p;
  p.partId = 0x5EA1;
  p.partName.fill('s');
  for (std::size_t i = 0; i < p.options.size(); ++i)
    p.options[i] = OptionValue{-7, -8, -9};
  p.codeChecksum = 0xABCD;
  p.ispState = 0x77;
  p.serialEnabled = 9;
  p.codeFileName.fill('c');
  p.serialString.fill(0x42);
  p.maxCounter = 0xEEEE;
  p.code.assign(3, 0x99);
  return p;
}

template <std::size_t N>
bool Terminated(const std::array<char, N>& text) {
  return std::memchr(text.data(), 0, N) != nullptr;
}

void CheckAccepted(const std::vector<std::uint8_t>& file, const vantic::Project& p) {
  if (file.size() != vantic::VqpMinFileSize() + p.code.size() ||
      file.size() > vantic::VqpMaxFileSize())
    std::abort();
  if (!Terminated(p.partName) || !Terminated(p.codeFileName) || !Terminated(p.ispFileName))
    std::abort();
  for (const OptionValue& o : p.options) {
    if (o.index < -1 || o.index >= VANTIC_MAX_OPTIONS)
      std::abort();
  }
  if (p.saveChipChecksum > 1 || p.serialEnabled > 1 || p.serialAutoIncrement > 1)
    std::abort();

  std::vector<std::uint8_t> expected = file;
  expected[kReservedOffset] = 0;
  PutCrc(expected);
  if (vantic::EncodeVqp(p) != expected)
    std::abort();
}

void WriteSample(const std::string& folder, const std::string& name, std::uint8_t control,
                 const std::vector<std::uint8_t>& file) {
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr)
    std::exit(1);
  std::fputc(control, f);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

void WriteCorpus(const std::string& folder) {
  for (int variant = 0; variant < 4; ++variant) {
    vantic::Project p;
    p.partId = 52 + variant;
    std::snprintf(p.partName.data(), p.partName.size(), "KDR10%02dA", variant);
    for (int i = 0; i < VANTIC_MAX_OPTIONS; ++i)
      p.options[i] = OptionValue{i + 1, i % 3, i < 6 ? i : -1};
    p.code.resize(variant == 0 ? 0 : 40u << variant);
    for (std::size_t i = 0; i < p.code.size(); ++i)
      p.code[i] = static_cast<std::uint8_t>(i * 29 + variant);
    std::snprintf(p.codeFileName.data(), p.codeFileName.size(), "motor_%d.hex", variant);
    if (variant % 2 == 1) {
      std::snprintf(p.ispFileName.data(), p.ispFileName.size(), "Default ISP");
      p.ispState = 0;
      std::memcpy(p.customerString.data(), "CUSTOMER-0123456", 16);
      p.serialEnabled = 1;
      p.serialAutoIncrement = 1;
      p.serialAddress = 0x3FF0;
      p.serialString.fill(0xFF);
      std::memcpy(p.serialString.data(), "SN-", 3);
      p.serialNumber = 1234;
      p.maxCounter = 500;
    }
    p.saveChipChecksum = variant % 2;
    p.fillByte = variant % 2 == 0 ? 0xFF : 0x00;
    p.formatTag = 31;
    p.appVersion = 0x0100;
    p.randomKey = 0x12345678u * static_cast<std::uint32_t>(variant + 1);
    p.atpgKey = vantic::AtpgKey(p.randomKey, p.code);
    const std::vector<std::uint8_t> file = vantic::EncodeVqp(p);
    const std::string name = "project" + std::to_string(variant);
    WriteSample(folder, name, 0, file);
    WriteSample(folder, name + "-cut", 0,
                std::vector<std::uint8_t>(file.begin(), file.begin() + file.size() / 2));
    std::vector<std::uint8_t> flipped = file;
    flipped[kReservedOffset + 1 + static_cast<std::size_t>(variant) * 150] ^= 0x80;
    WriteSample(folder, name + "-flip", 0, flipped);
    WriteSample(folder, name + "-flip-repaired", kRepairBit, flipped);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* samples = std::getenv("FQ_FUZZ_CORPUS"); samples != nullptr) {
    WriteCorpus(samples);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  std::vector<std::uint8_t> file(data + 1, data + size);
  if (data[0] & kRepairBit)
    Repair(file);

  vantic::Project out = Sentinel();
  const std::vector<std::uint8_t> sentinel = vantic::EncodeVqp(out);
  const vantic::VqpError error = vantic::DecodeVqp(file, out);
  switch (error) {
    case vantic::VqpError::None:
      CheckAccepted(file, out);
      break;
    case vantic::VqpError::Truncated:
    case vantic::VqpError::NotAProject:
    case vantic::VqpError::NewerVersion:
    case vantic::VqpError::BadSize:
    case vantic::VqpError::BadChecksum:
    case vantic::VqpError::BadField:
      if (vantic::EncodeVqp(out) != sentinel)
        std::abort();
      break;
    default:
      std::abort();
  }
  return 0;
}
