/*
 * Parses the catalogue's text form, lines of "key = value" under [part] and [option] headers, into
 * part descriptions. ParseCatalogueText feeds the lines to a Parser, which remembers the open part
 * and option and sends each setting to the one that is open. A section is checked as a whole only
 * when the next header or the end of the text closes it, so Finish must follow the last line. The
 * first error stops the parsing and empties the part list. ParseNumber and ParseChoices read the
 * number and choice-list notations and keep no state.
 */
#include "CatalogueText.h"

#include "AsciiText.h"

#include <cerrno>
#include <cstdlib>
#include <set>

namespace vantic {

namespace {

using platform::AsciiToLower;
using platform::Trim;

// Collects the first error with its line; later errors are not reported.
class Parser {
 public:
  explicit Parser(CatalogueText& out) : out_(out) {}

  // The error text doubles as the failure flag; Fail's "line N: " prefix makes sure it is not
  // empty.
  bool Failed() const { return !out_.error.empty(); }

  void Fail(int line, const std::string& what) {
    if (Failed())
      return;
    out_.error = "line " + std::to_string(line) + ": " + what;
  }

  void Line(int line, std::string_view raw) {
    std::string_view text = Trim(raw);
    // Comments take a whole line. A '#' or ';' after a value belongs to the value.
    if (text.empty() || text.front() == '#' || text.front() == ';')
      return;
    if (text.front() == '[') {
      Header(line, text);
      return;
    }
    // Splits at the first '=', so a value may contain further ones. Keys are lowercased below,
    // while values keep their case.
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
      Fail(line, "expected \"key = value\" or a [part] / [option] header");
      return;
    }
    std::string key = AsciiToLower(Trim(text.substr(0, eq)));
    std::string_view value = Trim(text.substr(eq + 1));
    // An open option takes precedence, so the settings of a part must stand before its first
    // [option]; after that, a part key is reported as an unknown option setting.
    if (option_ != nullptr) {
      OptionKey(line, key, value);
    } else if (part_ != nullptr) {
      PartKey(line, key, value);
    } else {
      Fail(line, "\"" + key + "\" before the first [part]");
    }
  }

  // Closes the last part, which has no following header to do it. A text without parts passes and
  // gives an empty list.
  void Finish(int line) { FinishPart(line); }

 private:
  void Header(int line, std::string_view text) {
    // A lone "[" fails here too, so the text has at least two characters when both brackets are
    // cut off below.
    if (text.back() != ']') {
      Fail(line, "header without closing ']'");
      return;
    }
    std::string_view inner = Trim(text.substr(1, text.size() - 2));
    // The first blank ends the kind and the rest is the name: "[part AB 12]" gives "part" and "AB
    // 12". Without a blank the name is empty.
    std::size_t space = inner.find_first_of(" \t");
    std::string kind = AsciiToLower(inner.substr(0, space));
    std::string_view name =
        space == std::string_view::npos ? std::string_view() : Trim(inner.substr(space));
    if (kind == "part") {
      // The previous part must be closed before emplace_back below, which may move the parts and
      // leave part_ and option_ pointing at old storage.
      FinishPart(line);
      if (Failed())
        return;
      if (name.empty() || name.size() > kMaxPartNameBytes) {
        Fail(line, "part name must have 1 to " + std::to_string(kMaxPartNameBytes) + " bytes");
        return;
      }
      if (out_.parts.size() >= kMaxParts) {
        Fail(line, "too many parts");
        return;
      }
      out_.parts.emplace_back();
      part_ = &out_.parts.back();
      part_->name = std::string(name);
      part_->line = line;
      option_ = nullptr;
      seen_.clear();
    } else if (kind == "option") {
      if (part_ == nullptr) {
        Fail(line, "[option] before the first [part]");
        return;
      }
      // Same order as for parts: the open option is checked through option_ before emplace_back
      // can move the options.
      FinishOption(line);
      if (Failed())
        return;
      // An empty option name is accepted here, unlike an empty part name.
      if (name.size() > kMaxOptionNameBytes) {
        Fail(line, "option name longer than " + std::to_string(kMaxOptionNameBytes) + " bytes");
        return;
      }
      if (part_->options.size() >= kMaxOptionsPerPart) {
        Fail(line,
             "more than " + std::to_string(kMaxOptionsPerPart) + " options in part " + part_->name);
        return;
      }
      part_->options.emplace_back();
      option_ = &part_->options.back();
      option_->name = std::string(name);
      option_->line = line;
      // Key names may repeat from one section to the next, just not within one.
      seen_.clear();
    } else {
      Fail(line, "unknown header [" + std::string(inner) + "]");
    }
  }

  // Records the key and fails if the current section already has it, so a repeated setting is an
  // error instead of the last one winning.
  bool First(int line, const std::string& key) {
    if (!seen_.insert(key).second) {
      Fail(line, "\"" + key + "\" given twice");
      return false;
    }
    return true;
  }

  // Both limits are inclusive. out is written only on success, so a caller must not use it after
  // false.
  bool Number(int line, const std::string& key, std::string_view value, std::int64_t min,
              std::int64_t max, std::int64_t& out) {
    std::optional<std::int64_t> n = ParseNumber(value);
    if (!n || *n < min || *n > max) {
      Fail(line, "\"" + key + "\" needs a number from " + std::to_string(min) + " to " +
                     std::to_string(max));
      return false;
    }
    out = *n;
    return true;
  }

  bool Bool(int line, const std::string& key, std::string_view value, bool& out) {
    std::string lower = AsciiToLower(value);
    if (lower == "yes" || lower == "1" || lower == "true") {
      out = true;
    } else if (lower == "no" || lower == "0" || lower == "false") {
      out = false;
    } else {
      Fail(line, "\"" + key + "\" needs yes or no");
      return false;
    }
    return true;
  }

  void PartKey(int line, const std::string& key, std::string_view value) {
    if (!First(line, key))
      return;
    // Every number is read into 64 bits and range-checked before the cast to the field's type, so
    // the casts below do not cut off digits: "fill = 256" is refused, not stored as 0.
    std::int64_t n = 0;
    PartDescription& p = *part_;
    if (key == "id") {
      if (Number(line, key, value, INT32_MIN, INT32_MAX, n))
        p.partId = static_cast<int32_t>(n);
      hasId_ = true;
    } else if (key == "flash") {
      if (Number(line, key, value, 1, kMaxFlashSize, n))
        p.flashSize = static_cast<uint32_t>(n);
    } else if (key == "series") {
      if (Number(line, key, value, 0, 0xFFFF, n))
        p.seriesId = static_cast<uint16_t>(n);
    } else if (key == "listed") {
      // -1 would end the catalogue early; the end record is added by the builder.
      if (Number(line, key, value, INT32_MIN, INT32_MAX, n)) {
        if (n == -1) {
          Fail(line, "\"listed\" -1 is reserved for the end of the catalogue");
          return;
        }
        p.listed = static_cast<int32_t>(n);
      }
    } else if (key == "unit") {
      if (Number(line, key, value, 0, INT32_MAX, n))
        p.unitSize = static_cast<int32_t>(n);
    } else if (key == "fill") {
      if (Number(line, key, value, 0, 255, n))
        p.defaultFill = static_cast<uint8_t>(n);
    } else if (key == "customer_string") {
      Bool(line, key, value, p.customerString);
    } else if (key == "chip_checksum") {
      Bool(line, key, value, p.chipChecksum);
    } else if (key == "isp_code") {
      if (Number(line, key, value, 0, kMaxFlashSize, n))
        p.ispCodeSize = n;
    } else if (key == "flash_base") {
      if (Number(line, key, value, 0, 0xFFFFFFFFll, n))
        p.flashBase = static_cast<uint32_t>(n);
    } else if (key == "page_size") {
      if (Number(line, key, value, 1, kMaxFlashSize, n))
        p.pageSize = static_cast<uint32_t>(n);
    } else if (key == "id_address") {
      if (Number(line, key, value, 0, 0xFFFFFFFFll, n)) {
        if (n % 4 != 0) {
          Fail(line, "\"id_address\" must be a multiple of 4");
          return;
        }
        p.idAddress = static_cast<uint32_t>(n);
      }
    } else if (key == "id_mask") {
      if (Number(line, key, value, 1, 0xFFFFFFFFll, n))
        p.idMask = static_cast<uint32_t>(n);
    } else if (key == "id_values") {
      IdValues(line, value, p.idValues);
    } else if (key == "isp_index") {
      // -1 can be written to say the part has no such option. -2, the value that makes the
      // catalogue builder search by option name, is outside the range and cannot be written.
      if (Number(line, key, value, -1, kMaxOptionsPerPart, n))
        p.ispIndex = static_cast<int32_t>(n);
    } else if (key == "iap_index") {
      if (Number(line, key, value, -1, kMaxOptionsPerPart, n))
        p.iapIndex = static_cast<int32_t>(n);
    } else {
      Fail(line, "unknown part setting \"" + key + "\"");
    }
  }

  // "0x440, 0x444": at least one number, commas between.
  void IdValues(int line, std::string_view value, std::vector<std::uint32_t>& out) {
    // "0x440, 0x444" runs twice: the first pass takes the text before the comma, the second finds
    // no comma and ends. A trailing comma leaves an empty piece, which Number refuses.
    while (true) {
      std::size_t comma = value.find(',');
      std::int64_t n = 0;
      if (!Number(line, "id_values", value.substr(0, comma), 0, 0xFFFFFFFFll, n))
        return;
      out.push_back(static_cast<std::uint32_t>(n));
      if (comma == std::string_view::npos)
        return;
      value.remove_prefix(comma + 1);
    }
  }

  void OptionKey(int line, const std::string& key, std::string_view value) {
    if (!First(line, key))
      return;
    std::int64_t n = 0;
    OptionDescription& o = *option_;
    if (key == "kind") {
      // The words stand for OPTION_CHECK and OPTION_LIST. Other kinds can be given as numbers,
      // except 0, which FinishOption treats as no kind.
      std::string lower = AsciiToLower(value);
      if (lower == "check") {
        o.kind = 128;
      } else if (lower == "list") {
        o.kind = 133;
      } else if (Number(line, key, value, INT32_MIN, INT32_MAX, n)) {
        o.kind = static_cast<int32_t>(n);
      }
    } else if (key == "key") {
      if (Number(line, key, value, INT32_MIN, INT32_MAX, n)) {
        o.key = static_cast<int32_t>(n);
        hasKey_ = true;
      }
    } else if (key == "default") {
      if (Number(line, key, value, INT32_MIN, INT32_MAX, n))
        o.defaultValue = static_cast<int32_t>(n);
    } else if (key == "present") {
      if (Number(line, key, value, INT32_MIN, INT32_MAX, n)) {
        if (n == -1) {
          Fail(line, "\"present\" -1 is reserved for the end of the option list");
          return;
        }
        o.present = static_cast<int32_t>(n);
      }
    } else if (key == "label") {
      // Kept as written; the length limit is applied when the records are built, since it counts
      // bytes after the code page conversion.
      o.label = std::string(value);
    } else if (key == "choices") {
      // Set even for an empty value, so "choices =" differs from leaving the setting out: the
      // record then gets a handle to an empty text.
      o.hasChoices = true;
      o.choices = std::string(value);
    } else if (key == "protect") {
      Bool(line, key, value, o.protects);
    } else {
      Fail(line, "unknown option setting \"" + key + "\"");
    }
  }

  // Checks the open option and closes it. Errors carry the line of the option's header, not the
  // line that closed it, since the missing setting belongs there.
  void FinishOption(int line) {
    if (option_ == nullptr || Failed())
      return;
    if (option_->kind == 0)
      Fail(option_->line, "option " + option_->name + " has no kind");
    if (!hasKey_)
      Fail(option_->line, "option " + option_->name + " has no key");
    // Runs as each option closes, so a clash is reported at the later of the two. The address
    // comparison keeps the option from clashing with itself.
    for (const OptionDescription& other : part_->options) {
      if (&other != option_ && other.key == option_->key) {
        Fail(option_->line,
             "key " + std::to_string(option_->key) + " used twice in part " + part_->name);
      }
    }
    option_ = nullptr;
    // Reset for the next option; otherwise one without a key would pass on the strength of this
    // one.
    hasKey_ = false;
    (void)line;
  }

  void ChipFacts(const PartDescription& p) {
    const std::string part = "part " + p.name;
    // Added in 64 bits because a 32-bit sum would wrap. Base 0xFFFF0000 with size 0x10000 gives
    // exactly 2^32, which is allowed: the last byte is then at 0xFFFFFFFF.
    if (std::uint64_t{p.flashBase} + p.flashSize > std::uint64_t{1} << 32)
      Fail(p.line, part + ": the flash ends beyond the 32-bit address space");
    // A page size of 0 counts as not given and skips the check, which also avoids dividing by
    // zero.
    if (p.pageSize != 0 && p.flashSize % p.pageSize != 0)
      Fail(p.line, part + ": the page size does not divide the flash size");
    // True when exactly one of the two is given; both or neither is fine.
    if (p.idAddress.has_value() != !p.idValues.empty())
      Fail(p.line, part + ": id_address and id_values go together");
    for (std::uint32_t v : p.idValues) {
      // A value with bits outside the mask can never equal an id that has been masked. With mask
      // 0xFFF, 0x440 passes and 0x1440 is refused for its bit 0x1000.
      if ((v & ~p.idMask) != 0)
        Fail(p.line, part + ": id value " + std::to_string(v) + " has bits outside id_mask");
    }
  }

  // The last option is closed first, so its errors come before those of the part. Does nothing
  // when no part is open, as at the first [part] header.
  void FinishPart(int line) {
    FinishOption(line);
    if (part_ == nullptr || Failed())
      return;
    if (!hasId_)
      Fail(part_->line, "part " + part_->name + " has no id");
    if (part_->flashSize == 0)
      Fail(part_->line, "part " + part_->name + " has no flash size");
    ChipFacts(*part_);
    part_ = nullptr;
    hasId_ = false;
  }

  CatalogueText& out_;
  PartDescription* part_ = nullptr;      // part being read; points into out_.parts
  OptionDescription* option_ = nullptr;  // option being read; points into part_->options
  std::set<std::string> seen_;           // keys given in the current section
  bool hasId_ = false;
  bool hasKey_ = false;
};

}  // namespace

// Reads an optional sign, then decimal digits or 0x and hex digits, with an optional K after
// decimal ones. Anything else, including empty text or blanks inside the number, gives nullopt.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
  std::string t = std::string(Trim(text));
  if (t.empty())
    return std::nullopt;
  std::size_t pos = 0;
  bool negative = false;
  if (t[pos] == '+' || t[pos] == '-') {
    negative = t[pos] == '-';
    ++pos;
  }
  int base = 10;
  // Needs at least one character after the prefix. A bare "0x" is read as decimal 0 followed by a
  // stray x and is refused below.
  if (t.size() - pos > 2 && t[pos] == '0' && (t[pos + 1] == 'x' || t[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; pos < t.size(); ++pos, ++digits) {
    char c = AsciiToLower(t[pos]);
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      break;
    }
    value = value * base + d;
    // Checked after each digit, so the next multiplication cannot overflow 64 bits however long
    // the text is; a K suffix then reaches at most 2^50.
    if (value > (std::int64_t{1} << 40))
      return std::nullopt;
  }
  if (digits == 0)
    return std::nullopt;
  if (pos < t.size()) {
    // K must be the last character: "64K" gives 64 * 1024 = 65536, while "64KB" and "0x10K" are
    // refused.
    if (pos + 1 == t.size() && (t[pos] == 'K' || t[pos] == 'k') && base == 10) {
      value *= 1024;
    } else {
      return std::nullopt;
    }
  }
  return negative ? -value : value;
}

// Returns either the parts or an error, not both: after a failure the parts read so far are
// dropped.
CatalogueText ParseCatalogueText(std::string_view text) {
  CatalogueText out;
  Parser parser(out);
  int line = 0;
  while (!text.empty() && !parser.Failed()) {
    ++line;
    std::size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    // Names and choice texts are later handed out as NUL-terminated strings, which a NUL inside
    // would cut short.
    if (row.find('\0') != std::string_view::npos) {
      parser.Fail(line, "NUL byte in the text");
      break;
    }
    parser.Line(line, row);
    // The last line may lack its newline; the whole rest is then consumed and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  parser.Finish(line);
  if (!out.error.empty())
    out.parts.clear();
  return out;
}

// "Off,0|On,1" in base 10 gives Off with 0 and On with 1. Empty fields between bars are skipped,
// and a field without a comma keeps the default value of Choice. The base decides how digits are
// read: "10" is 16 in base 16.
std::vector<Choice> ParseChoices(std::string_view text, int base) {
  std::vector<Choice> out;
  while (!text.empty()) {
    std::size_t bar = text.find('|');
    std::string_view field = text.substr(0, bar);
    text.remove_prefix(bar == std::string_view::npos ? text.size() : bar + 1);
    if (field.empty())
      continue;
    // The first comma ends the text, so a choice text cannot contain one itself.
    std::size_t comma = field.find(',');
    Choice choice;
    choice.text = std::string(field.substr(0, comma));
    if (comma != std::string_view::npos) {
      std::string number(field.substr(comma + 1));
      // strtoul does not clear errno on success, so an old value would be taken for a range error.
      // A number out of range becomes 0, as does one without digits; characters after the digits
      // are ignored.
      errno = 0;
      unsigned long v = std::strtoul(number.c_str(), nullptr, base);
      choice.value = errno == 0 ? static_cast<std::uint32_t>(v) : 0;
    }
    out.push_back(std::move(choice));
  }
  return out;
}

}  // namespace vantic
