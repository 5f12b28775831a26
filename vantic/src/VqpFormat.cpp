/*
 * Converts a Project to one block of bytes and back, with integers stored low byte first. A
 * 16-byte header is followed by a job block of fixed size, the code length, the code and a CRC-32
 * of everything before it. EncodeVqp and DecodeVqp name the fields by hand in the same order, so a
 * change to one must be made in the other and in kJobSize. DecodeVqp settles all sizes before
 * Reader touches the fields, because Reader does no bounds checks.
 */
#include "VqpFormat.h"

#include <zlib.h>

#include <cstring>

namespace vantic {

namespace {

constexpr std::uint8_t kMagic[8] = {'V', 'Q', 'P', 'J', '\r', '\n', 0x1A, '\n'};
// Eight bytes of magic, two each for version and job size, and four for the file size.
constexpr std::size_t kHeaderSize = 16;
// The job fields as written by Writer::Job below.
constexpr std::size_t kJobSize = 4 + 32 + VANTIC_MAX_OPTIONS * 12 + 2 + 2 + 1 + 1 + 1 + 1 + 4 + 2 +
                                 1 + 1 + 260 + 260 + 16 + 6 + 4 + 2 + 1 + 1 + 4 + 12 + 4 + 2;

// Passing an earlier result as the first argument continues it, so two calls give the CRC of both
// pieces joined.
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  // zlib answers a null buffer with the initial value, not with `crc`.
  if (bytes.empty())
    return crc;
  // zlib takes uInt lengths; files are far below 4 GiB.
  return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void Bytes(const void* data, std::size_t size) {
    // An empty vector may give a null pointer, which must not reach the pointer arithmetic below.
    if (size == 0)
      return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), p, p + size);
  }
  std::vector<std::uint8_t>& Out() { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

// Reads fixed fields from a span whose length the caller has checked.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t U8() { return bytes_[pos_++]; }
  std::uint16_t U16() {
    // The low byte is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated. U32 does the same with its halves.
    std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    std::uint32_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  void Bytes(void* out, std::size_t size) {
    if (size == 0)
      return;
    std::memcpy(out, bytes_.data() + pos_, size);
    pos_ += size;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

template <std::size_t N>
bool Terminated(const std::array<char, N>& text) {
  // A text without a zero byte would let later string reads run past the array.
  return std::memchr(text.data(), 0, N) != nullptr;
}

bool IsFlag(std::uint8_t v) {
  return v == 0 || v == 1;
}

}  // namespace

std::size_t VqpMinFileSize() {
  // The last two terms are the code length and the closing CRC, so this is the size of a project
  // with no code.
  return kHeaderSize + kJobSize + 4 + 4;
}
std::size_t VqpMaxFileSize() {
  return VqpMinFileSize() + kVqpMaxCodeSize;
}

std::uint16_t AtpgKey(std::uint32_t randomKey, std::span<const std::uint8_t> code) {
  // The key is split into bytes by shifting, so the result does not depend on the machine's byte
  // order. The code's CRC continues from these four bytes, and the low 16 bits are kept.
  const std::uint8_t key[4] = {
      static_cast<std::uint8_t>(randomKey), static_cast<std::uint8_t>(randomKey >> 8),
      static_cast<std::uint8_t>(randomKey >> 16), static_cast<std::uint8_t>(randomKey >> 24)};
  std::uint32_t crc = Crc32(0, key);
  return static_cast<std::uint16_t>(Crc32(crc, code));
}

std::vector<std::uint8_t> EncodeVqp(const Project& p) {
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.U16(kVqpVersion);
  w.U16(static_cast<std::uint16_t>(kJobSize));
  // The size counts the whole file, header and CRC included: 10 bytes of code give the minimum
  // size plus 10.
  w.U32(static_cast<std::uint32_t>(VqpMinFileSize() + p.code.size()));

  w.I32(p.partId);
  w.Bytes(p.partName.data(), p.partName.size());
  for (const OptionValue& o : p.options) {
    w.I32(o.key);
    w.I32(o.value);
    w.I32(o.index);
  }
  w.U16(p.codeChecksum);
  w.U16(p.chipChecksum);
  w.U8(p.saveChipChecksum);
  w.U8(p.fillByte);
  w.U8(p.ispState);
  w.U8(p.customerId);
  w.I32(p.fillUnused);
  w.U16(p.appVersion);
  w.U8(p.formatTag);
  // A filler byte that kJobSize counts; DecodeVqp reads it and ignores its value.
  w.U8(0);
  w.Bytes(p.codeFileName.data(), p.codeFileName.size());
  w.Bytes(p.ispFileName.data(), p.ispFileName.size());
  w.Bytes(p.customerString.data(), p.customerString.size());
  w.Bytes(p.saveTime.data(), p.saveTime.size());
  w.U32(p.randomKey);
  w.U16(p.atpgKey);
  w.U8(p.serialEnabled);
  w.U8(p.serialAutoIncrement);
  w.U32(p.serialAddress);
  w.Bytes(p.serialString.data(), p.serialString.size());
  w.U32(p.serialNumber);
  w.U16(p.maxCounter);

  w.U32(static_cast<std::uint32_t>(p.code.size()));
  w.Bytes(p.code.data(), p.code.size());
  // The CRC is computed before U32 appends it, so it covers all earlier bytes but not itself.
  w.U32(Crc32(0, w.Out()));
  return std::move(w.Out());
}

VqpError DecodeVqp(std::span<const std::uint8_t> bytes, Project& out) {
  // A file of another kind is recognised before its length is judged. With fewer than eight bytes
  // the magic cannot be compared, and the result is Truncated.
  if (bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return VqpError::NotAProject;
  }
  // From here on the header, the job block and the code length are known to be present.
  if (bytes.size() < VqpMinFileSize())
    return VqpError::Truncated;
  Reader r(bytes);
  std::uint8_t magic[sizeof kMagic];
  r.Bytes(magic, sizeof magic);
  std::uint16_t version = r.U16();
  std::uint16_t jobSize = r.U16();
  std::uint32_t fileSize = r.U32();
  // The version is judged before the sizes, since another version may have a job block of another
  // length.
  if (version != kVqpVersion)
    return VqpError::NewerVersion;
  if (jobSize != kJobSize)
    return VqpError::BadSize;
  // A file shorter than it claims is truncated; one with extra bytes at the end has a bad size.
  if (fileSize > bytes.size())
    return VqpError::Truncated;
  if (fileSize != bytes.size())
    return VqpError::BadSize;

  // The CRC goes first: no field of a damaged file is believed.
  std::span<const std::uint8_t> covered = bytes.first(bytes.size() - 4);
  Reader crcReader(bytes.subspan(bytes.size() - 4));
  if (Crc32(0, covered) != crcReader.U32())
    return VqpError::BadChecksum;

  // Fields go into a local project, so the caller's object stays unchanged on every error.
  Project p;
  p.partId = r.I32();
  r.Bytes(p.partName.data(), p.partName.size());
  for (OptionValue& o : p.options) {
    o.key = r.I32();
    o.value = r.I32();
    o.index = r.I32();
  }
  p.codeChecksum = r.U16();
  p.chipChecksum = r.U16();
  p.saveChipChecksum = r.U8();
  p.fillByte = r.U8();
  p.ispState = r.U8();
  p.customerId = r.U8();
  p.fillUnused = r.I32();
  p.appVersion = r.U16();
  p.formatTag = r.U8();
  r.U8();
  r.Bytes(p.codeFileName.data(), p.codeFileName.size());
  r.Bytes(p.ispFileName.data(), p.ispFileName.size());
  r.Bytes(p.customerString.data(), p.customerString.size());
  r.Bytes(p.saveTime.data(), p.saveTime.size());
  p.randomKey = r.U32();
  p.atpgKey = r.U16();
  p.serialEnabled = r.U8();
  p.serialAutoIncrement = r.U8();
  p.serialAddress = r.U32();
  r.Bytes(p.serialString.data(), p.serialString.size());
  p.serialNumber = r.U32();
  p.maxCounter = r.U16();

  std::uint32_t codeSize = r.U32();
  // The code must fill exactly the space between its length and the CRC. Testing this before the
  // resize keeps a wrong length from causing a large allocation or a read past the end.
  if (codeSize > kVqpMaxCodeSize || VqpMinFileSize() + codeSize != bytes.size()) {
    return VqpError::BadSize;
  }
  p.code.resize(codeSize);
  r.Bytes(p.code.data(), codeSize);

  // A correct CRC does not prove that the fields make sense, so their contents are checked
  // separately.
  if (!Terminated(p.partName) || !Terminated(p.codeFileName) || !Terminated(p.ispFileName)) {
    return VqpError::BadField;
  }
  for (const OptionValue& o : p.options) {
    // An index of -1 marks an unused entry; any other must be a valid position in the option
    // array.
    if (o.index < -1 || o.index >= VANTIC_MAX_OPTIONS)
      return VqpError::BadField;
  }
  if (!IsFlag(p.saveChipChecksum) || !IsFlag(p.serialEnabled) || !IsFlag(p.serialAutoIncrement)) {
    return VqpError::BadField;
  }
  out = std::move(p);
  return VqpError::None;
}

}  // namespace vantic
