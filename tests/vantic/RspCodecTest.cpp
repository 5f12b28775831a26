// The GDB remote protocol's byte rules, CRC and XML readers, on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FakeGdbServer.h"
#include "GdbCrc.h"
#include "MemoryMap.h"
#include "RspCodec.h"

namespace vantic {
namespace {

using namespace gdb;

// The view's length decides what is copied, so zero bytes survive if the caller passes a
// std::string with its length. A bare literal would end at its first zero.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Known answers: GDB's qCRC is the CRC-32 catalogued as CRC-32/MPEG-2
// (check value over "123456789": 0x0376E6E7), not the zip CRC (0xCBF43926).
TEST(GdbCrcTest, KnownAnswers) {
  struct Row {
    std::string data;
    std::uint32_t crc;
  };
  // With no final inversion, empty input gives back the starting value 0xFFFFFFFF. Four 0xFF bytes
  // cancel that starting value exactly and leave 0.
  const Row rows[] = {
      {"", 0xFFFFFFFFu},
      {"123456789", 0x0376E6E7u},
      {std::string(1, '\0'), 0x4E08BFB4u},
      {std::string(4, '\xFF'), 0x00000000u},
  };
  for (const Row& row : rows) {
    // Traces the length and not the data, since some rows hold unprintable bytes.
    SCOPED_TRACE(row.data.size());
    EXPECT_EQ(GdbCrc32(Bytes(row.data)), row.crc);
  }
}

TEST(GdbCrcTest, AgreesWithABitwiseReckoningAndContinues) {
  // The fixed seed gives the same 5000 bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(5000);
  for (auto& b : data)
    b = static_cast<std::uint8_t>(random());
  const std::uint32_t whole = GdbCrc32(data);
  EXPECT_EQ(whole, vantictest::FakeGdbServer::Crc(data.data(), data.size()));
  std::span<const std::uint8_t> all(data);
  // The second argument is the CRC so far. Feeding 1234 bytes and then the remaining 3766 must
  // equal one pass, which lets a caller work through memory in blocks.
  EXPECT_EQ(GdbCrc32(all.subspan(1234), GdbCrc32(all.first(1234))), whole);
}

TEST(RspCodecTest, FramesCarryTheByteSum) {
  EXPECT_EQ(FramePacket(""), "$#00");
  EXPECT_EQ(FramePacket("OK"), "$OK#9a");
  EXPECT_EQ(FramePacket("qSupported"), "$qSupported#37");
  EXPECT_EQ(PacketChecksum("\xff\xff"), 0xFE);
}

TEST(RspCodecTest, BinaryEscapesCoverTheFourSpecialBytes) {
  std::string out;
  AppendEscaped(out, Bytes("a#b$c}d*e\x03"));
  // An escaped byte becomes '}' and the byte XOR 0x20, so '#' (0x23) turns into 0x03 and '}'
  // (0x7D) into ']'. The plain 0x03 at the end stays as it is. The literal is split because
  // "\x03b" would be read as one longer hex escape.
  EXPECT_EQ(out,
            "a}\x03"
            "b}\x04"
            "c}]d}\x0a"
            "e\x03");
  EXPECT_EQ(Unescape(out), Bytes("a#b$c}d*e\x03"));
  std::vector<std::uint8_t> every(256);
  for (int i = 0; i < 256; ++i)
    every[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::string escaped;
  AppendEscaped(escaped, every);
  // Four of the 256 values take two bytes each, hence 260.
  EXPECT_EQ(escaped.size(), 260u);
  EXPECT_EQ(Unescape(escaped), every);
  // An escape mark at the very end has no byte to restore, so the whole text is refused.
  EXPECT_EQ(Unescape("abc}"), std::nullopt);
}

TEST(RspCodecTest, RunLengthExpansion) {
  struct Row {
    std::string text;
    std::optional<std::string> expanded;
  };
  // The character after '*' is a count plus 29, and it tells how many more times the character
  // before '*' appears. In "ab*!cd" the '!' is 33, so four more b's follow the first, five in all.
  const Row rows[] = {
      {"0* ", "0000"},  // ' ' = 29 + 3
      {"a*\x1e"
       "b",
       "aab"},                        // the smallest count: one more
      {"x*~", std::string(98, 'x')},  // the largest printable count
      {"ab*!cd", "abbbbbcd"},
      {"*a", std::nullopt},      // nothing to repeat
      {"a*", std::nullopt},      // no count
      {"a*\x1d", std::nullopt},  // repeats nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ExpandRuns(row.text, 1000), row.expanded);
  }
  // '~' is 126, so 97 more x's make 98 in total, one above this limit. The result is refused, not
  // cut short.
  EXPECT_EQ(ExpandRuns("x*~", 97), std::nullopt);  // beyond the limit
}

TEST(RspCodecTest, ReplyClassification) {
  struct Row {
    const char* payload;
    bool error, stop, output;
  };
  // The near misses matter most. "Eab1" has too many digits for an error and can be plain hex
  // data, "S05x" has a stray tail, and "O486" has an odd number of hex digits. "OK" starts like
  // output but is not hex.
  const Row rows[] = {
      {"E01", true, false, false},         {"E.memtype", true, false, false},
      {"E", false, false, false},          {"Eab1", false, false, false},
      {"S05", false, true, false},         {"T02thread:01;", false, true, false},
      {"W00", false, true, false},         {"X09;process:1", false, true, false},
      {"S05x", false, false, false},       {"OK", false, false, false},
      {"O4869", false, false, true},       {"O486", false, false, false},
      {"0011223344", false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.payload);
    EXPECT_EQ(IsErrorReply(row.payload), row.error);
    EXPECT_EQ(IsStopReply(row.payload), row.stop);
    EXPECT_EQ(IsOutputPacket(row.payload), row.output);
  }
}

// Feeds the bytes in pieces of the given step and empties the event queue after each piece, so
// events are collected in the order they arise. The last piece may be shorter, as substr stops at
// the end.
std::vector<ReplyDecoder::Event> Decode(std::string_view bytes, std::size_t step,
                                        std::size_t limit = ReplyDecoder::kDefaultLimit) {
  ReplyDecoder decoder(limit);
  std::vector<ReplyDecoder::Event> events;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    decoder.Feed(bytes.substr(at, step));
    while (decoder.HasEvent())
      events.push_back(decoder.Pop());
  }
  return events;
}

// Turns events into one line that can be compared at a glance. Each event ends in a space, and an
// empty packet shows as "[] ".
std::string Describe(const std::vector<ReplyDecoder::Event>& events) {
  std::string out;
  for (const auto& e : events) {
    switch (e.kind) {
      case ReplyDecoder::Event::Kind::Ack:
        out += "+ ";
        break;
      case ReplyDecoder::Event::Kind::Nak:
        out += "- ";
        break;
      case ReplyDecoder::Event::Kind::Corrupt:
        out += "corrupt ";
        break;
      case ReplyDecoder::Event::Kind::Packet:
        out += "[" + e.payload + "] ";
        break;
    }
  }
  return out;
}

// The same events whether the bytes come at once or one at a time.
TEST(RspCodecTest, DecoderSplitsAcknowledgementsAndPackets) {
  struct Row {
    std::string bytes;
    std::string events;
  };
  // Several rows have a correct checksum so that only the other fault can spoil them: "*" alone
  // sums to 0x2A, and forty a's sum to 0xF28, hence 28, but exceed the limit of 32 used below. In
  // the run row 0x30 + 0x2A + 0x20 = 0x7A.
  const Row rows[] = {
      {"+$OK#9a", "+ [OK] "},
      {"-+$#00$E01#a6", "- + [] [E01] "},
      {"noise\r\n$OK#9A", "[OK] "},       // junk skipped; either case
      {"$OK#9b$OK#9a", "corrupt [OK] "},  // a wrong checksum
      {"$O$OK#9a", "[OK] "},              // '$' starts afresh
      {"$OK#zz", "corrupt "},
      {"$0* #7a", "[0000] "},                            // the sum covers the short form
      {"$*#2a", "corrupt "},                             // a bad run
      {"$" + std::string(40, 'a') + "#28", "corrupt "},  // longer than the limit
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(Describe(Decode(row.bytes, row.bytes.size(), 32)), row.events);
    EXPECT_EQ(Describe(Decode(row.bytes, 1, 32)), row.events);
  }
  // A packet cut off before its checksum yields no event yet, but the decoder must report that it
  // is in the middle of one.
  ReplyDecoder decoder;
  decoder.Feed("$OK");
  EXPECT_TRUE(decoder.InsidePacket());
  EXPECT_FALSE(decoder.HasEvent());
}

TEST(RspCodecTest, HexHelpers) {
  // The length 3 is needed because the literal begins with a zero byte and would otherwise count
  // as empty.
  EXPECT_EQ(HexEncode(Bytes(std::string("\x00\x7f\xff", 3))), "007fff");
  EXPECT_EQ(HexDecode("007FfF"), Bytes(std::string("\x00\x7f\xff", 3)));
  EXPECT_EQ(HexDecode("0"), std::nullopt);
  EXPECT_EQ(HexDecode("0g"), std::nullopt);
  EXPECT_EQ(ParseHexNumber("1000"), 0x1000u);
  EXPECT_EQ(ParseHexNumber(""), std::nullopt);
  // Seventeen digits need more than 64 bits, so the number is refused and does not wrap.
  EXPECT_EQ(ParseHexNumber("12345678123456781"), std::nullopt);
  std::string out;
  // AppendHex adds to what is there and does not pad: "0" followed by "8000000" gives the text
  // below.
  AppendHex(out, 0);
  AppendHex(out, 0x8000000);
  EXPECT_EQ(out, "08000000");
}

TEST(MemoryMapTest, ReadsRegionsInAddressOrder) {
  const char* xml = R"(<?xml version="1.0"?>
<!DOCTYPE memory-map PUBLIC "+//IDN gnu.org//DTD GDB Memory Map V1.0//EN"
                            "http://sourceware.org/gdb/gdb-memory-map.dtd">
<memory-map>
  <memory type="flash" start="0x8000000" length="0x10000">
    <property name="blocksize"> 0x400 </property>
    <property name="colour">blue</property>
  </memory>
  <memory type="ram" start="536870912" length="020000"/>
  <memory type="rom" start="0x1fffec00" length="0xc00" extra="ignored"><note/></memory>
  <unknown><memory type="ram" start="0" length="1"/></unknown>
</memory-map>)";
  MemoryMap map = ParseMemoryMap(xml);
  ASSERT_EQ(map.error, "");
  using K = MemoryRegion::Kind;
  // The rom region comes before the ram one although the document lists it later. Numbers follow
  // C's prefixes: 536870912 is decimal for 0x20000000, and 020000 is octal for 8192. The region
  // inside the unknown element is left out.
  EXPECT_EQ(map.regions, (std::vector<MemoryRegion>{{K::Flash, 0x8000000, 0x10000, 0x400},
                                                    {K::Rom, 0x1fffec00, 0xc00, 0},
                                                    {K::Ram, 0x20000000, 020000, 0}}));
  // Writing the regions and reading them back must lose nothing, block size included.
  EXPECT_EQ(ParseMemoryMap(WriteMemoryMap(map.regions)).regions, map.regions);
}

TEST(MemoryMapTest, RefusesWhatGdbRefuses) {
  // In order: flash without a block size, overlap at 0xff, no digits after 0x, zero length, an end
  // past 64 bits, an unknown type, no type, a zero block size, a wrong root, unclosed elements, an
  // entity declaration and an empty text.
  const char* rows[] = {
      "<memory-map><memory type=\"flash\" start=\"0\" length=\"0x100\"/></memory-map>",
      "<memory-map><memory type=\"ram\" start=\"0\" length=\"0x100\"/>"
      "<memory type=\"ram\" start=\"0xff\" length=\"1\"/></memory-map>",
      "<memory-map><memory type=\"ram\" start=\"0x\" length=\"1\"/></memory-map>",
      "<memory-map><memory type=\"ram\" start=\"0\" length=\"0\"/></memory-map>",
      "<memory-map><memory type=\"ram\" start=\"0xffffffffffffffff\" length=\"2\"/></memory-map>",
      "<memory-map><memory type=\"eeprom\" start=\"0\" length=\"1\"/></memory-map>",
      "<memory-map><memory start=\"0\" length=\"1\"/></memory-map>",
      "<memory-map><memory type=\"flash\" start=\"0\" length=\"4\">"
      "<property name=\"blocksize\">0</property></memory></memory-map>",
      "<target/>",
      "<memory-map><memory type=\"ram\" start=\"0\" length=\"1\">",
      "<!DOCTYPE m [<!ENTITY a \"aaaa\">]><memory-map>&a;</memory-map>",
      "",
  };
  for (const char* xml : rows) {
    SCOPED_TRACE(xml);
    MemoryMap map = ParseMemoryMap(xml);
    EXPECT_NE(map.error, "");
    // On error no regions come back, not even those read before the fault.
    EXPECT_TRUE(map.regions.empty());
  }
  // The last byte of the address space is a region like any other.
  MemoryMap top = ParseMemoryMap(
      "<memory-map><memory type=\"ram\" start=\"0xffffffffffffffff\" length=\"1\"/></memory-map>");
  // Start plus length wraps to 0 here, so a range check must work on the last byte and not on the
  // end.
  EXPECT_EQ(top.error, "");
}

TEST(TargetDescriptionTest, NumbersRegistersAcrossIncludes) {
  TargetDescription target = ParseTargetDescription(
      R"(<?xml version="1.0"?><!DOCTYPE target SYSTEM "gdb-target.dtd"><target>
<architecture>arm</architecture><xi:include href="arm-m-profile.xml"/>
<feature name="extra"><reg name="msp" bitsize="32"/></feature></target>)");
  ASSERT_EQ(target.error, "");
  // Includes and registers share one list in document order, because the order decides the numbers
  // of later registers.
  ASSERT_EQ(target.items.size(), 2u);
  EXPECT_EQ(target.items[0].include, "arm-m-profile.xml");
  EXPECT_EQ(target.items[1].name, "msp");

  TargetDescription core = ParseTargetDescription(
      R"(<feature name="org.gnu.gdb.arm.m-profile"><reg name="r0" bitsize="32"/>
<reg name="sp" bitsize="32" regnum="13"/><reg name="lr" bitsize="32"/>
<reg name="pc" bitsize="32"/><reg name="xpsr" bitsize="32" regnum="25"/></feature>)");
  ASSERT_EQ(core.error, "");
  RegisterNumbering numbering;
  // The included file's registers are added before msp, which followed the include. A register
  // without regnum takes the number after the previous one: sp is 13, so lr is 14 and pc 15; xpsr
  // is 25, so msp is 26.
  for (const TargetItem& item : core.items)
    numbering.Add(item);
  numbering.Add(target.items[1]);
  EXPECT_EQ(numbering.Find("r0")->number, 0u);
  EXPECT_EQ(numbering.Find("pc")->number, 15u);
  EXPECT_EQ(numbering.Find("xpsr")->number, 25u);
  EXPECT_EQ(numbering.Find("msp")->number, 26u);
  // The gap between r0 and sp is not filled with invented registers.
  EXPECT_EQ(numbering.Find("r1"), std::nullopt);

  // A register must give its bitsize and an include its href, and the root must be one that
  // belongs to a description.
  EXPECT_NE(ParseTargetDescription("<target><reg name=\"r0\"/></target>").error, "");
  EXPECT_NE(ParseTargetDescription("<target><xi:include/></target>").error, "");
  EXPECT_NE(ParseTargetDescription("<memory-map/>").error, "");
}

}  // namespace
}  // namespace vantic
