/*
 * Reads the two XML documents a GDB server offers, the memory map and the target description, and
 * also writes a memory map and numbers registers. XmlReader runs expat and passes each accepted
 * element to Open and Close of a derived reader; an element refused by Open is skipped with its
 * children. The first error stops the parse and reaches the caller in the error field, with the
 * collected list emptied. ParseMemoryMap must store the error before it calls Finish, which does
 * the checks that need the whole map.
 */
#include "MemoryMap.h"

#include "AsciiText.h"

#include <expat.h>

#include <algorithm>
#include <climits>

namespace vantic::gdb {

namespace {

// Numbers as GDB reads them (strtoul with base 0): 0x hexadecimal, a leading
// 0 octal, else decimal; blanks around are allowed, nothing else.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  text = platform::Trim(text);
  if (text.empty())
    return std::nullopt;
  unsigned base = 10;
  // "0x10" gives 16, "010" gives 8 and a lone "0" stays decimal. A bare "0x" is too short for this
  // branch and fails as octal on the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Tests before multiplying, so an overflow is refused rather than wrapped; d >= base refuses
    // an 8 in octal or an a in decimal.
    if (d >= base || value > (UINT64_MAX - d) / base)
      return std::nullopt;
    value = value * base + d;
  }
  return value;
}

const char* Attribute(const XML_Char** attributes, const char* name) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (std::string_view(attributes[i]) == name)
      return attributes[i + 1];
  }
  return nullptr;
}

// The expat plumbing both readers share: element depth, skipping of unknown
// elements, refusal of entity declarations, the first error.
class XmlReader {
 public:
  virtual ~XmlReader() = default;

  // Returns the first error, or an empty text on success. Depth, text and error are not reset, so
  // a reader serves one document.
  std::string Run(std::string_view xml) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr)
      return "out of memory";
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Start, &End);
    XML_SetCharacterDataHandler(parser, &Text);
    XML_SetEntityDeclHandler(parser, &Entity);
    bool ok = true;
    if (xml.size() > INT_MAX) {
      Fail("document too large");
    } else {
      ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    }
    // A parse stopped by Fail also ends in failure here; its own message is kept, and expat's text
    // is used only for errors expat found.
    if (!ok && error_.empty()) {
      error_ = std::string("line ") + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
               XML_ErrorString(XML_GetErrorCode(parser));
    }
    XML_ParserFree(parser);
    parser_ = nullptr;
    return error_;
  }

 protected:
  // Called for elements inside known ones; return false to skip the element
  // and everything in it.
  virtual bool Open(int depth, std::string_view name, const XML_Char** attributes) = 0;
  virtual void Close(int depth, std::string_view name, std::string_view text) = 0;

  // expat may still deliver some callbacks after XML_StopParser, which is why Start and End test
  // Failed().
  void Fail(const std::string& what) {
    if (error_.empty())
      error_ = what;
    if (parser_ != nullptr)
      XML_StopParser(parser_, XML_FALSE);
  }
  bool Failed() const { return !error_.empty(); }

 private:
  static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto* r = static_cast<XmlReader*>(self);
    // Counted even inside a skipped element, so that End can tell where the skipping stops.
    ++r->depth_;
    r->text_.clear();
    if (r->skipFrom_ != 0 || r->Failed())
      return;
    if (!r->Open(r->depth_, name, attributes))
      r->skipFrom_ = r->depth_;
  }
  static void XMLCALL End(void* self, const XML_Char* name) {
    auto* r = static_cast<XmlReader*>(self);
    // The skipped element's own end still finds skipFrom_ set, so Close runs only for elements
    // that Open accepted. With skipFrom_ 2, a child ending at depth 3 changes nothing; the end at
    // depth 2 clears it.
    if (r->skipFrom_ == 0 && !r->Failed())
      r->Close(r->depth_, name, r->text_);
    if (r->skipFrom_ == r->depth_)
      r->skipFrom_ = 0;
    --r->depth_;
    r->text_.clear();
  }
  static void XMLCALL Text(void* self, const XML_Char* text, int length) {
    auto* r = static_cast<XmlReader*>(self);
    // expat may hand one text over in pieces, hence the append. The limit is tested before it, so
    // the text can pass 4096 by part of one piece.
    if (r->text_.size() < 4096)
      r->text_.append(text, static_cast<std::size_t>(length));
  }
  static void XMLCALL Entity(void* self, const XML_Char*, int, const XML_Char*, int,
                             const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    // Nested entities can make a short document expand enormously, so a declaration alone ends the
    // parse.
    static_cast<XmlReader*>(self)->Fail("entity declarations are not accepted");
  }

  XML_Parser parser_ = nullptr;
  int depth_ = 0;
  int skipFrom_ = 0;  // depth of the element being skipped, 0 none
  std::string text_;  // character data of the innermost element
  std::string error_;
};

// Builds one region at a time in region_: the attributes fill it in Open, the blocksize child
// completes it, and the end of the memory element adds it to the map.
class MemoryMapReader : public XmlReader {
 public:
  MemoryMap map_;

  void Finish() {
    if (!sawRoot_ && map_.error.empty())
      map_.error = "no <memory-map> element";
    // The overlap check compares neighbours only, and MakePlan walks the regions in this order.
    std::sort(map_.regions.begin(), map_.regions.end(),
              [](const MemoryRegion& a, const MemoryRegion& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < map_.regions.size() && map_.error.empty(); ++i) {
      const MemoryRegion& before = map_.regions[i - 1];
      // The end is inclusive: after a region at 0 of length 0x1000, one at 0x1000 is accepted and
      // one at 0xFFF overlaps.
      if (before.start + (before.length - 1) >= map_.regions[i].start)
        map_.error = "overlapping memory regions";
    }
    if (!map_.error.empty())
      map_.regions.clear();
  }

 protected:
  bool Open(int depth, std::string_view name, const XML_Char** attributes) override {
    if (depth == 1) {
      if (name != "memory-map") {
        Fail("the document is not a memory map");
        return false;
      }
      sawRoot_ = true;
      return true;
    }
    if (depth == 2 && name == "memory")
      return OpenRegion(attributes);
    if (depth == 3 && name == "property") {
      const char* property = Attribute(attributes, "name");
      // Other properties are skipped, so Close can take a property at depth 3 for the blocksize.
      return property != nullptr && std::string_view(property) == "blocksize";
    }
    return false;
  }

  void Close(int depth, std::string_view name, std::string_view text) override {
    if (depth == 3 && name == "property") {
      std::optional<std::uint64_t> size = ParseNumber(text);
      if (!size || *size == 0) {
        Fail("bad blocksize \"" + std::string(text.substr(0, 40)) + "\"");
        return;
      }
      region_.blockSize = *size;
    } else if (depth == 2 && name == "memory") {
      // Only testable at the end, since the blocksize comes in a child element. MakePlan divides
      // by it, so 0 must not get through for flash.
      if (region_.kind == MemoryRegion::Kind::Flash && region_.blockSize == 0) {
        Fail("a flash region without a blocksize");
        return;
      }
      if (region_.kind != MemoryRegion::Kind::Flash)
        region_.blockSize = 0;
      map_.regions.push_back(region_);
    }
  }

 private:
  bool OpenRegion(const XML_Char** attributes) {
    // Keeps the blocksize of the previous region from carrying over.
    region_ = MemoryRegion{};
    const char* type = Attribute(attributes, "type");
    const char* start = Attribute(attributes, "start");
    const char* length = Attribute(attributes, "length");
    if (type == nullptr || start == nullptr || length == nullptr) {
      Fail("a memory region needs type, start and length");
      return false;
    }
    std::string_view kind = type;
    if (kind == "ram") {
      region_.kind = MemoryRegion::Kind::Ram;
    } else if (kind == "rom") {
      region_.kind = MemoryRegion::Kind::Rom;
    } else if (kind == "flash") {
      region_.kind = MemoryRegion::Kind::Flash;
    } else {
      Fail("unknown memory type \"" + std::string(kind.substr(0, 40)) + "\"");
      return false;
    }
    std::optional<std::uint64_t> from = ParseNumber(start);
    // With start 0xFFFFFFFFFFFFF000, a length of 0x1000 just fits and 0x1001 is refused below.
    std::optional<std::uint64_t> size = ParseNumber(length);
    // The region ends at or before 2^64: start + length - 1 does not wrap.
    if (!from || !size || *size == 0 || *size - 1 > UINT64_MAX - *from) {
      Fail("bad memory region start or length");
      return false;
    }
    region_.start = *from;
    region_.length = *size;
    return true;
  }

  bool sawRoot_ = false;
  MemoryRegion region_;
};

// Collects registers and includes in one list in document order, because the numbering of
// registers without a regnum depends on it. An item is complete from its attributes alone, so
// Close has nothing to do.
class TargetReader : public XmlReader {
 public:
  TargetDescription description_;

 protected:
  bool Open(int depth, std::string_view name, const XML_Char** attributes) override {
    if (depth == 1) {
      if (name != "target" && name != "feature") {
        Fail("the document is not a target description");
        return false;
      }
      return true;
    }
    if (name == "xi:include") {
      const char* href = Attribute(attributes, "href");
      if (href == nullptr || *href == '\0') {
        Fail("xi:include without href");
        return false;
      }
      // Kept as an item with bitsize 0; the document it names is not fetched here.
      description_.items.push_back({href, {}, std::nullopt, 0});
      return false;
    }
    // Depth 1 was handled above, so this admits a feature directly under the root only.
    if (name == "feature")
      return depth == 2;
    if (name != "reg")
      return false;
    const char* regName = Attribute(attributes, "name");
    const char* bitsize = Attribute(attributes, "bitsize");
    if (regName == nullptr || *regName == '\0' || bitsize == nullptr) {
      Fail("a register needs a name and a bitsize");
      return false;
    }
    TargetItem item;
    item.name = regName;
    std::optional<std::uint64_t> bits = ParseNumber(bitsize);
    if (!bits || *bits == 0 || *bits > 4096) {
      Fail("bad bitsize for register " + item.name.substr(0, 40));
      return false;
    }
    item.bitsize = static_cast<std::uint32_t>(*bits);
    // Optional: without it RegisterNumbering::Add picks the number.
    if (const char* regnum = Attribute(attributes, "regnum")) {
      std::optional<std::uint64_t> number = ParseNumber(regnum);
      if (!number || *number > 0xFFFF) {
        Fail("bad regnum for register " + item.name.substr(0, 40));
        return false;
      }
      item.regnum = static_cast<std::uint32_t>(*number);
    }
    description_.items.push_back(std::move(item));
    return false;
  }
  void Close(int, std::string_view, std::string_view) override {}
};

std::string Hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string digits;
  // Runs at least once, so 0 becomes 0x0.
  do {
    digits.insert(digits.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + digits;
}

}  // namespace

MemoryMap ParseMemoryMap(std::string_view xml) {
  MemoryMapReader reader;
  reader.map_.error = reader.Run(xml);
  reader.Finish();
  // A member of a local object is not moved implicitly on return.
  return std::move(reader.map_);
}

std::string WriteMemoryMap(const std::vector<MemoryRegion>& regions) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE memory-map PUBLIC \"+//IDN gnu.org//DTD GDB Memory Map "
      "V1.0//EN\" \"http://sourceware.org/gdb/gdb-memory-map.dtd\">\n<memory-map>\n";
  for (const MemoryRegion& r : regions) {
    const char* kind = r.kind == MemoryRegion::Kind::Flash ? "flash"
                       : r.kind == MemoryRegion::Kind::Rom ? "rom"
                                                           : "ram";
    xml += std::string("  <memory type=\"") + kind + "\" start=\"" + Hex(r.start) + "\" length=\"" +
           Hex(r.length) + "\"";
    if (r.kind == MemoryRegion::Kind::Flash) {
      xml +=
          ">\n    <property name=\"blocksize\">" + Hex(r.blockSize) + "</property>\n  </memory>\n";
    } else {
      xml += "/>\n";
    }
  }
  return xml + "</memory-map>\n";
}

TargetDescription ParseTargetDescription(std::string_view xml) {
  TargetReader reader;
  std::string error = reader.Run(xml);
  if (!error.empty()) {
    reader.description_.items.clear();
    reader.description_.error = error;
  }
  return std::move(reader.description_);
}

// Must be called in document order. A register without a regnum takes the number after the
// previous one: after regnum 25 comes 26.
void RegisterNumbering::Add(const TargetItem& reg) {
  std::uint32_t number = reg.regnum.value_or(next_);
  registers_.push_back({reg.name, {number, reg.bitsize}});
  next_ = number + 1;
}

// Of two registers with the same name, the one added first is found.
std::optional<RegisterNumbering::Register> RegisterNumbering::Find(std::string_view name) const {
  for (const auto& [regName, reg] : registers_) {
    if (regName == name)
      return reg;
  }
  return std::nullopt;
}

}  // namespace vantic::gdb
