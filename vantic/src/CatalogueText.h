// The part catalogue's text format, parsed into plain descriptions. The
// parser only reads text: it never touches files or the records of the C
// interface, so a fuzzer can feed it any bytes.
//
// Format (UTF-8, one setting per line, '#' or ';' starts a comment line):
//
//   [part KDR032F16]          a part; its name is the text after "part "
//   id = 52                   part id (required)
//   flash = 16K               flash size in bytes, K = 1024 (required)
//   series = 14               default 14
//   listed = 1                1 listed, other values not listed (-1 refused)
//   unit = 1024               unit size, default 1024
//   fill = 0xFF               default fill byte, default 0xFF
//   customer_string = yes     default no
//   chip_checksum = yes       default no
//   isp_code = 0x300          size of the default ISP code (optional)
//   isp_index = 0             index of the ISP-memory option (optional; found
//   iap_index = 1             by name when not given, -1 for none)
//
//   Facts of a chip that a GDB server programs (all optional):
//   flash_base = 0x08000000   address of the flash on the chip, default 0
//   page_size = 1K            flash page size; divides the flash size
//   id_address = 0x40015800   a 32-bit ID register (a multiple of 4); a part
//                             without one cannot be checked on a real chip
//   id_mask = 0xFFF           bits of the register compared, default all
//   id_values = 0x440, 0x444  the values (after the mask) the part accepts;
//                             required with id_address
//
//   [option WDT]              an option of the part above, in record order
//   kind = check              check, list or a number
//   key = 16                  unique within the part (required)
//   default = 0               default 0
//   present = 1               default 1; 0 keeps an entry that is skipped
//   label = English|中文       the Chinese half is converted to GBK later
//   choices = 0K,0|1K,400     list choices (optional)
//   protect = yes             value 1 of this option locks the chip
//
// Numbers are decimal or 0x hexadecimal with an optional sign and K suffix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantic {

struct OptionDescription {
  std::string name;
  std::int32_t present = 1;
  std::int32_t kind = 0;
  std::string label;  // UTF-8
  std::int32_t defaultValue = 0;
  std::int32_t key = 0;
  bool hasChoices = false;
  std::string choices;
  bool protects = false;
  int line = 0;
};

struct PartDescription {
  std::string name;
  std::int32_t listed = 1;
  std::uint16_t seriesId = 14;
  std::int32_t partId = 0;
  std::uint32_t flashSize = 0;
  std::int32_t unitSize = 1024;
  std::uint8_t defaultFill = 0xFF;
  bool customerString = false;
  bool chipChecksum = false;
  std::int64_t ispCodeSize = -1;  // -1: derived from the ISP-memory choices
  std::int32_t ispIndex = -2;     // -2: found by option name
  std::int32_t iapIndex = -2;
  std::vector<OptionDescription> options;
  // Facts of the real chip; see the format above.
  std::uint32_t flashBase = 0;
  std::uint32_t pageSize = 0;  // 0: not given
  std::optional<std::uint32_t> idAddress;
  std::uint32_t idMask = 0xFFFFFFFFu;
  std::vector<std::uint32_t> idValues;
  int line = 0;
};

struct CatalogueText {
  std::vector<PartDescription> parts;
  std::string error;  // "line N: what is wrong"; empty when the text is good
};

// Limits that follow from the record layout.
inline constexpr std::size_t kMaxPartNameBytes = 31;
inline constexpr std::size_t kMaxOptionNameBytes = 15;
inline constexpr std::size_t kMaxOptionsPerPart = 19;  // the 20th entry ends the list
inline constexpr std::size_t kMaxParts = 4096;
inline constexpr std::uint32_t kMaxFlashSize = 16u << 20;

// Parses a number the way catalogue and settings values are written:
// decimal, 0x hexadecimal, optional sign, optional K (x1024) suffix.
std::optional<std::int64_t> ParseNumber(std::string_view text);

CatalogueText ParseCatalogueText(std::string_view text);

// One choice of a list option: "text,number".
struct Choice {
  std::string text;
  std::uint32_t value = 0;
};
// Splits "0K,0|1K,400" into choices, skipping empty fields; numbers in
// `base` (16 for the memory-size lists, 0 for automatic base).
std::vector<Choice> ParseChoices(std::string_view text, int base);

}  // namespace vantic
