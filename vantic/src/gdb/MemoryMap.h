// The XML documents a GDB server hands out through qXfer, read with expat:
//   - the memory map (qXfer:memory-map:read), whose flash regions tell where
//     the server's flash driver erases and writes, and in which blocks;
//   - target descriptions (qXfer:features:read), which number the registers
//     that 'p' and 'P' address.
// Both readers follow GDB's rules: unknown elements, attributes and
// properties are passed over; documents that declare entities are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantic::gdb {

struct MemoryRegion {
  enum class Kind { Ram, Rom, Flash };
  Kind kind = Kind::Ram;
  std::uint64_t start = 0;
  std::uint64_t length = 0;     // at least 1; start + length does not wrap
  std::uint64_t blockSize = 0;  // flash: the erase block, at least 1; else 0
  bool operator==(const MemoryRegion&) const = default;
};

struct MemoryMap {
  std::vector<MemoryRegion> regions;  // sorted by start, never overlapping
  std::string error;                  // empty when the map was understood
};

MemoryMap ParseMemoryMap(std::string_view xml);
// A memory-map document of `regions` that ParseMemoryMap reads back.
std::string WriteMemoryMap(const std::vector<MemoryRegion>& regions);

// One entry of a target description, in document order: a register or an
// xi:include of another document, whose registers come at its place.
struct TargetItem {
  std::string include;  // href of an xi:include; empty for a register
  std::string name;     // register name
  std::optional<std::uint32_t> regnum;
  std::uint32_t bitsize = 0;
};

struct TargetDescription {
  std::vector<TargetItem> items;
  std::string error;
};

TargetDescription ParseTargetDescription(std::string_view xml);

// Numbers registers as GDB does: each register takes the number after the
// previous one unless it names its own regnum.
class RegisterNumbering {
 public:
  struct Register {
    std::uint32_t number = 0;
    std::uint32_t bitsize = 0;
  };
  void Add(const TargetItem& reg);
  // The first register of that name (case as written).
  std::optional<Register> Find(std::string_view name) const;

 private:
  std::uint32_t next_ = 0;
  std::vector<std::pair<std::string, Register>> registers_;
};

}  // namespace vantic::gdb
