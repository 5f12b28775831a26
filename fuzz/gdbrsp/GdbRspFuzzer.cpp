// The GDB remote protocol's readers of what a server sends: the reply
// decoder (with run-length expansion and binary escapes) and the XML
// readers of memory maps and target descriptions.
//
// Input: one byte choosing the reader and, for the decoder, where the bytes
// are cut into reads; then the bytes. What each must keep true:
//   - the decoder gives the same events however the bytes are cut; a
//     packet's payload stays within the limit, holds no '$', '#' or '*', and
//     frames again into a packet that decodes to itself;
//   - escapes undo what AppendEscaped did, byte for byte;
//   - a memory map is refused with no regions, or gives sorted regions that
//     neither overlap nor wrap, blocks on flash only, and reads back the
//     same from the document WriteMemoryMap makes of it;
//   - a target description is refused with no items, or gives includes
//     with a name and registers with a name and a bitsize of 1 to 4096.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "GdbCrc.h"
#include "MemoryMap.h"
#include "RspCodec.h"

namespace {

using namespace vantic::gdb;

constexpr std::size_t kLimit = 4096;

void Check(bool condition) {
  if (!condition)
    std::abort();
}

std::vector<ReplyDecoder::Event> Decode(std::string_view bytes, std::size_t step) {
  ReplyDecoder decoder(kLimit);
  std::vector<ReplyDecoder::Event> events;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    decoder.Feed(bytes.substr(at, step));
    while (decoder.HasEvent())
      events.push_back(decoder.Pop());
  }
  return events;
}

bool Same(const std::vector<ReplyDecoder::Event>& a, const std::vector<ReplyDecoder::Event>& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].payload != b[i].payload)
      return false;
  }
  return true;
}

void CheckDecoder(std::string_view bytes, std::size_t step) {
  std::vector<ReplyDecoder::Event> whole = Decode(bytes, bytes.size() + 1);
  Check(Same(whole, Decode(bytes, step)));
  for (const ReplyDecoder::Event& e : whole) {
    if (e.kind != ReplyDecoder::Event::Kind::Packet)
      continue;
    Check(e.payload.size() <= kLimit);
    Check(e.payload.find_first_of("$#*") == std::string::npos);
    std::vector<ReplyDecoder::Event> again = Decode(FramePacket(e.payload), 7);
    Check(again.size() == 1 && again[0].kind == ReplyDecoder::Event::Kind::Packet &&
          again[0].payload == e.payload);
    std::string escaped;
    std::vector<std::uint8_t> bytes(e.payload.begin(), e.payload.end());
    AppendEscaped(escaped, bytes);
    Check(Unescape(escaped) == bytes);
    // The CRC of the whole equals the CRC continued over its two halves.
    std::span<const std::uint8_t> all(bytes);
    const std::size_t half = bytes.size() / 2;
    Check(GdbCrc32(all) == GdbCrc32(all.subspan(half), GdbCrc32(all.first(half))));
  }
}

void CheckMemoryMap(std::string_view xml) {
  MemoryMap map = ParseMemoryMap(xml);
  if (!map.error.empty()) {
    Check(map.regions.empty());
    return;
  }
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MemoryRegion& r = map.regions[i];
    Check(r.length >= 1 && r.length - 1 <= UINT64_MAX - r.start);
    Check((r.kind == MemoryRegion::Kind::Flash) == (r.blockSize != 0));
    if (i > 0) {
      const MemoryRegion& before = map.regions[i - 1];
      Check(before.start + (before.length - 1) < r.start);
    }
  }
  MemoryMap again = ParseMemoryMap(WriteMemoryMap(map.regions));
  Check(again.error.empty() && again.regions == map.regions);
}

void CheckTarget(std::string_view xml) {
  TargetDescription target = ParseTargetDescription(xml);
  if (!target.error.empty()) {
    Check(target.items.empty());
    return;
  }
  RegisterNumbering numbering;
  for (const TargetItem& item : target.items) {
    if (!item.include.empty())
      continue;
    Check(!item.name.empty() && item.bitsize >= 1 && item.bitsize <= 4096);
    numbering.Add(item);
    Check(numbering.Find(item.name).has_value());
  }
}

void Write(const std::string& folder, const std::string& name, std::uint8_t control,
           std::string_view bytes) {
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr)
    std::exit(1);
  std::fputc(control, f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void WriteCorpus(const std::string& folder) {
  // Control byte: low two bits pick the reader, the rest the read size.
  const struct {
    const char* name;
    std::string bytes;
  } replies[] = {
      {"qemu-features",
       "+" + FramePacket("PacketSize=1000;qXfer:features:read+;vContSupported+;multiprocess+")},
      {"stop-then-ack", FramePacket("T02thread:01;") + "+" + FramePacket("OK")},
      {"memory", "+" + FramePacket("00400020450000004100000041000000")},
      {"error", "+" + FramePacket("E22")},
      {"console", "+" + FramePacket("O646f6e650a") + FramePacket("OK")},
      {"run-length", "+" + FramePacket("0* 1*!f*~")},
      {"escaped-xfer", "+" + FramePacket("l<a>}]}\x03}\x04}\x0a</a>")},
      {"nak-and-noise", "-\r\nnoise+$" + FramePacket("OK")},
      {"bad-checksum", "$OK#00$OK#9A"},
      {"cut", "$OK#9"},
  };
  for (const auto& r : replies)
    Write(folder, std::string("reply-") + r.name, 0x10, r.bytes);
  Write(folder, "map-gdb-example", 1, R"(<?xml version="1.0"?>
<!DOCTYPE memory-map PUBLIC "+//IDN gnu.org//DTD GDB Memory Map V1.0//EN"
                            "http://sourceware.org/gdb/gdb-memory-map.dtd">
<memory-map>
  <memory type="ram" start="0x20000000" length="0x2000"/>
  <memory type="flash" start="0x08000000" length="0x4000">
    <property name="blocksize">0x1000</property>
  </memory>
  <memory type="flash" start="0x08004000" length="0x1c000">
    <property name="blocksize">0x8000</property>
  </memory>
  <memory type="rom" start="0x1fffec00" length="0xc00"/>
</memory-map>)");
  Write(folder, "map-overlap", 1,
        "<memory-map><memory type=\"ram\" start=\"0\" length=\"0x100\"/>"
        "<memory type=\"ram\" start=\"0xff\" length=\"1\"/></memory-map>");
  Write(folder, "map-top", 1,
        "<memory-map><memory type=\"ram\" start=\"0xffffffffffffffff\" length=\"1\"/>"
        "</memory-map>");
  Write(folder, "target-qemu", 2,
        "<?xml version=\"1.0\"?><!DOCTYPE target SYSTEM \"gdb-target.dtd\"><target>"
        "<architecture>arm</architecture><xi:include href=\"arm-m-profile.xml\"/>"
        "<xi:include href=\"system-registers.xml\"/></target>");
  Write(folder, "target-core", 2,
        "<?xml version=\"1.0\"?><feature name=\"org.gnu.gdb.arm.m-profile\">"
        "<reg name=\"r0\" bitsize=\"32\"/><reg name=\"sp\" bitsize=\"32\" type=\"data_ptr\"/>"
        "<reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>"
        "<reg name=\"xpsr\" bitsize=\"32\" regnum=\"25\"/></feature>");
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
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] & 3) {
    case 0:
      CheckDecoder(bytes, 1 + (data[0] >> 2));
      break;
    case 1:
      CheckMemoryMap(bytes);
      break;
    case 2:
      CheckTarget(bytes);
      break;
    default: {
      std::optional<std::string> expanded = ExpandRuns(bytes, kLimit);
      Check(!expanded || expanded->size() <= kLimit);
      std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
      Check(HexDecode(HexEncode(raw)) == raw);
      break;
    }
  }
  return 0;
}
