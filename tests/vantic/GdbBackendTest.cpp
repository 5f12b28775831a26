// The GDB backend through the C interface, against the fake server: the
// vFlash and plain-write paths, protocol quirks a real server shows, and the
// result each failure gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeGdbServer.h"
#include "VanticFixture.h"
#include "vantic.h"

namespace vantic {
namespace {

using vantictest::ByteSum;
using vantictest::CodeCopy;
using vantictest::ExpectProgressProtocol;
using vantictest::FakeGdbServer;
using vantictest::RecordingWindow;
using vantictest::TestCode;
using vantictest::VanticTest;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kFlash = 0x08000000;
constexpr std::size_t kFlashSize = 64u << 10;  // STM32F030x8
constexpr std::uint64_t kIdCode = 0x40015800;
constexpr std::uint32_t kF030x8 = 0x10006440;  // revision 0x1000, DEV_ID 0x440

// Two flash regions with different blocks, the second reaching past the
// part's 64 KiB, and RAM, in the form GDB's documentation gives.
const char kMemoryMap[] = R"(<?xml version="1.0"?>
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
</memory-map>
)";

// Lays a word out as the target's memory holds it: 0x10006440 becomes 40 64 00 10.
std::vector<std::uint8_t> LittleEndian(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Matches by prefix, so a one-letter argument such as "D" counts each packet that begins with that
// letter.
std::size_t Count(const std::vector<std::string>& packets, const char* prefix) {
  return static_cast<std::size_t>(std::count_if(
      packets.begin(), packets.end(), [&](const std::string& p) { return StartsWith(p, prefix); }));
}

// Fixture that drives the library through its C interface while a FakeGdbServer stands in for the
// adapter and chip. SetUp selects the backend, a 2000 ms time-out and the default part; Serve
// starts a server and points the library at it. Tests then compare the returned code with the
// server's memory and its log.
class GdbBackendTest : public VanticTest {
 protected:
  void SetUp() override {
    VanticTest::SetUp();
    setenv("VANTIC_BACKEND", "gdb", 1);
    setenv("VANTIC_GDB_TIMEOUT", "2000", 1);
    const PartRecord* part = Part("STM32F030x8");
    ASSERT_NE(part, nullptr);
    SelectPart(ctx_, *part);
  }

  // A server holding an STM32F030x8: flash with old contents, the ID
  // register, RAM.
  FakeGdbServer& Serve(FakeGdbServer::Options options, std::uint32_t idcode = kF030x8) {
    // A test that serves more than once has to reset server_ in between. make_unique builds the
    // new server before the assignment destroys the old one, and the old destructor would then
    // remove the socket file both use.
    server_ = std::make_unique<FakeGdbServer>(dir_.path(), std::move(options));
    // The block runs 64 KiB past the part's flash, to the end of the second region in kMemoryMap,
    // so erases beyond the part can be seen. 0x5A is neither the erased value nor zero, which
    // makes untouched bytes easy to tell.
    server_->AddMemory(kFlash, std::vector<std::uint8_t>(kFlashSize + 0x10000, 0x5A));
    server_->AddMemory(kIdCode, LittleEndian(idcode));
    server_->AddMemory(0x20000000, std::vector<std::uint8_t>(0x2000, 0));
    setenv("VANTIC_GDB_ADDRESS", server_->Address().c_str(), 1);
    return *server_;
  }

  // The flash the job stands for: the code, then the fill byte.
  std::vector<std::uint8_t> Expected(const CodeCopy& code) const {
    std::vector<std::uint8_t> image = code.Bytes();
    // Reads fillByte when called, so a test that changes the fill has to do so before asking for
    // the expected image.
    image.resize(kFlashSize, ctx_.fillByte);
    return image;
  }

  // References returned by Serve point into this object and end with reset() or the next Serve.
  std::unique_ptr<FakeGdbServer> server_;
  TargetContext ctx_{};
};

TEST_F(GdbBackendTest, FlashRegionsAreErasedInWholeBlocksAndWrittenThroughTheFlashDriver) {
  FakeGdbServer::Options options;
  options.memoryMap = kMemoryMap;
  FakeGdbServer& server = Serve(options);
  RecordingWindow window;
  CodeCopy code(TestCode(5000, 1));  // every byte value, so every escape
  code.Attach(ctx_);
  ctx_.notifyWindow = window.Handle();
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);

  EXPECT_EQ(server.Memory(kFlash, kFlashSize), Expected(code));
  // Beyond the part's flash the last block was erased, the rest untouched.
  EXPECT_EQ(server.Memory(kFlash + kFlashSize, 0x4000), std::vector<std::uint8_t>(0x4000, 0xFF));
  // The last erase ends at 0x08014000, that is 0x4000 past the part; from there on the old
  // contents must remain.
  EXPECT_EQ(server.Memory(kFlash + kFlashSize + 0x4000, 0x100),
            std::vector<std::uint8_t>(0x100, 0x5A));

  FakeGdbServer::Log log = server.Snapshot();
  using Erase = std::pair<std::uint64_t, std::uint64_t>;
  // The part's 64 KiB end at 0x08010000. The first region is erased in one request of four 0x1000
  // blocks. The second needs 0xC000 bytes, which rounds up to two blocks of 0x8000, requested one
  // at a time.
  EXPECT_EQ(log.erases,
            (std::vector<Erase>{{0x08000000, 0x4000}, {0x08004000, 0x8000}, {0x0800C000, 0x8000}}));
  // Catches a write to bytes that were not 0xFF at that moment, which the final contents alone
  // would not reveal.
  EXPECT_TRUE(log.unerasedWrites.empty());
  // Erase, then write, then done; no plain memory writes to flash.
  std::size_t lastErase = 0, firstWrite = SIZE_MAX, lastWrite = 0, done = 0;
  // Records the positions in the log that the order checks below need. If vFlashDone never came,
  // done stays 0 and the last comparison fails.
  for (std::size_t i = 0; i < log.packets.size(); ++i) {
    const std::string& p = log.packets[i];
    if (StartsWith(p, "vFlashErase"))
      lastErase = i;
    if (StartsWith(p, "vFlashWrite")) {
      firstWrite = std::min(firstWrite, i);
      lastWrite = i;
    }
    if (p == "vFlashDone")
      done = i;
    EXPECT_FALSE(StartsWith(p, "X") || StartsWith(p, "M")) << p.substr(0, 20);
  }
  EXPECT_LT(lastErase, firstWrite);
  EXPECT_LT(lastWrite, done);
  ExpectProgressProtocol(window.Messages());
}

TEST_F(GdbBackendTest, WithoutAMemoryMapBinaryOrHexWritesFillTheFlash) {
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "X" : "M");
    FakeGdbServer::Options options;
    options.binaryWrites = binary;
    FakeGdbServer& server = Serve(options);
    CodeCopy code(TestCode(3001, 7));
    code.Attach(ctx_);
    ctx_.fillByte = 0x00;  // the job's fill, not the part's
    ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
    EXPECT_EQ(server.Memory(kFlash, kFlashSize), Expected(code));
    FakeGdbServer::Log log = server.Snapshot();
    // The zero-length probe, then only the kind the server takes.
    EXPECT_EQ(Count(log.packets, "X8000000,0:"), 1u);
    // The zero-length probe is itself an 'X' packet, so a server that refuses binary writes still
    // logs one. More than one means data went out that way.
    EXPECT_EQ(Count(log.packets, "X") > 1, binary);
    EXPECT_EQ(Count(log.packets, "M") > 0, !binary);
    // A packet that reaches into the next 1 KiB page ends on a page end.
    for (const std::string& p : log.packets) {
      // Leaves out the probe, which has no last byte to place in a page.
      if ((StartsWith(p, "X") || StartsWith(p, "M")) && p.find(",0:") == std::string::npos) {
        std::size_t comma = p.find(','), colon = p.find(':');
        std::uint64_t at = std::stoull(p.substr(1, comma - 1), nullptr, 16);
        std::uint64_t end = at + std::stoull(p.substr(comma + 1, colon - comma - 1), nullptr, 16);
        // A packet from 0x080003F0 with 0x10 bytes ends at 0x08000400, a page end, and passes.
        // With 0x20 bytes it would end at 0x08000410, starting in one page and stopping inside the
        // next, and fail.
        EXPECT_TRUE(end % 1024 == 0 || at / 1024 == (end - 1) / 1024) << p.substr(0, 20);
      }
    }
    // The next round's server uses the same socket path, so this one has to be gone first.
    server_.reset();
  }
}

// Each quirk alone, then all together: the same flash, checksum and ID.
TEST_F(GdbBackendTest, ServerQuirksGiveTheSameFlashChecksumAndId) {
  // Each row changes a fresh set of options through a plain function pointer, so its lambda can't
  // capture anything. Options a row does not touch keep their defaults.
  struct Row {
    const char* name;
    void (*set)(FakeGdbServer::Options&);
  };
  const Row rows[] = {
      {"plain", [](FakeGdbServer::Options&) {}},
      {"no-ack mode", [](FakeGdbServer::Options& o) { o.offersNoAck = true; }},
      {"run-length replies", [](FakeGdbServer::Options& o) { o.runLength = true; }},
      {"replies split across reads", [](FakeGdbServer::Options& o) { o.splitReplies = true; }},
      {"refused packets", [](FakeGdbServer::Options& o) { o.nakFirst = 3; }},
      {"garbled replies", [](FakeGdbServer::Options& o) { o.garbleFirst = 3; }},
      {"stop reply on connection", [](FakeGdbServer::Options& o) { o.stopOnConnect = true; }},
      {"PacketSize 0x100", [](FakeGdbServer::Options& o) { o.packetSize = 0x100; }},
      {"PacketSize 0x1000 with a map",
       [](FakeGdbServer::Options& o) {
         o.packetSize = 0x1000;
         o.memoryMap = kMemoryMap;
       }},
      {"everything",
       [](FakeGdbServer::Options& o) {
         o.memoryMap = kMemoryMap;
         o.runLength = o.splitReplies = o.stopOnConnect = true;
         o.nakFirst = o.garbleFirst = 2;
         o.packetSize = 0x200;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeGdbServer::Options options;
    row.set(options);
    FakeGdbServer& server = Serve(options);
    std::vector<std::uint8_t> bytes = TestCode(9000, 3);
    // The 800 zero bytes read back as 1600 '0' digits, far more than one coded run can hold. With
    // run-length replies the client therefore has to expand many runs to verify correctly.
    std::fill(bytes.begin() + 100, bytes.begin() + 900, 0x00);  // runs to shorten
    CodeCopy code(bytes);
    code.Attach(ctx_);
    ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
    EXPECT_EQ(server.Memory(kFlash, kFlashSize), Expected(code));
    int32_t value = 0, answer = -1;
    ASSERT_EQ(ReadChecksum(&ctx_, &value), VANTIC_OK);
    // The sum runs over the whole 64 KiB image, fill bytes included, not just the 9000 bytes of
    // code.
    EXPECT_EQ(value, ByteSum(Expected(code)));
    ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
    // The call's result says whether the question could be answered, and answer holds the outcome:
    // 0 for the selected part, 2 for another chip.
    EXPECT_EQ(answer, 0);

    FakeGdbServer::Log log = server.Snapshot();
    // largestFrame includes '$', '#' and the checksum, so the limit applies to the packet as it
    // travels, after the client has escaped binary data.
    EXPECT_LE(log.largestFrame, options.packetSize);
    for (const std::string& p : log.packets) {
      if (StartsWith(p, "m")) {
        std::uint64_t n = std::stoull(p.substr(p.find(',') + 1), nullptr, 16);
        // The reply needs two digits a byte, so with PacketSize 0x100 a read may ask for at most
        // 0x80 bytes.
        EXPECT_LE(n, options.packetSize / 2) << p;
      }
    }
    if (options.offersNoAck) {
      // Acknowledged: the features and the OK of QStartNoAckMode, per call.
      EXPECT_EQ(log.acks, 2 * log.connections);
    }
    server_.reset();
  }
}

TEST_F(GdbBackendTest, APacketRefusedOverAndOverEndsAsNotResponding) {
  for (bool garble : {false, true}) {
    SCOPED_TRACE(garble ? "garbled replies" : "refused packets");
    FakeGdbServer::Options options;
    (garble ? options.garbleFirst : options.nakFirst) = 1000;
    // A thousand refusals or garbles outlast the client's retries, so the server never gets round
    // to behaving normally.
    FakeGdbServer& server = Serve(options);
    CodeCopy code(TestCode(64, 1));
    code.Attach(ctx_);
    const auto start = Clock::now();
    EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_NOT_RESPONDING);
    // The time-out is 2000 ms, so finishing sooner shows that the client gave up by counting
    // attempts, not by waiting.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    FakeGdbServer::Log log = server.Snapshot();
    if (garble) {
      // The first reply and five resends make six garbled frames, and the sixth ends the call
      // without another '-'.
      EXPECT_EQ(log.naks, 5);  // asked again five times, then given up
    } else {
      // Serve logs a packet after accepting it, so an empty list means that none got past the
      // refusal.
      EXPECT_TRUE(log.packets.empty());  // never taken
    }
    server_.reset();
  }
}

TEST_F(GdbBackendTest, AnErrorAnswerWhileWritingIsAProgrammingFailure) {
  struct Row {
    const char* failing;  // the server answers E01 to the nth packet starting so
    int nth;
    bool map;
    bool binary;
  };
  // The 'X' row counts the zero-length probe as its first match, so its third is the second packet
  // with data. The 'M' row's probe is an 'X' and does not count, so there the second match is the
  // second data packet.
  for (const Row& row :
       {Row{"vFlashErase:", 2, true, true}, Row{"vFlashWrite:", 3, true, true},
        Row{"vFlashDone", 1, true, true}, Row{"X8", 3, false, true}, Row{"M8", 2, false, false}}) {
    SCOPED_TRACE(row.failing);
    FakeGdbServer::Options options;
    if (row.map)
      options.memoryMap = kMemoryMap;
    options.binaryWrites = row.binary;
    FakeGdbServer& server = Serve(options);
    server.SetScript(
        [row, seen = 0](const std::string& p) mutable -> std::optional<FakeGdbServer::Action> {
          // seen rises just for packets with the right prefix, because && skips the increment
          // otherwise. It lives in the closure and starts at 0 in each row. Later matches go back
          // to the model, so one error has to be enough to fail the job.
          if (StartsWith(p, row.failing) && ++seen == row.nth)
            return FakeGdbServer::Action{"E01"};
          return std::nullopt;
        });
    CodeCopy code(TestCode(8000, 2));
    code.Attach(ctx_);
    EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_PROGRAM_CODE);
    FakeGdbServer::Log log = server.Snapshot();
    // The prefix matches reads of flash at 0x080xxxxx, while the ID register is read as m40015800
    // and does not count.
    EXPECT_EQ(Count(log.packets, "m80"), 0u);  // never verified
    // The client must detach even after a failed write, so that the target is not left held by the
    // server.
    EXPECT_EQ(log.packets.back(), "D");
    server_.reset();
  }
}

TEST_F(GdbBackendTest, AnotherChipIsRefusedBeforeAnythingIsWritten) {
  // The first value differs from the right one just in its low digit, 0x444 against 0x440; the
  // second is a register that reads as zero.
  for (std::uint32_t idcode : {0x10006444u, 0x00000000u}) {
    SCOPED_TRACE(idcode);
    FakeGdbServer::Options options;
    options.memoryMap = kMemoryMap;
    FakeGdbServer& server = Serve(options, idcode);
    int32_t answer = -1, value = 0;
    EXPECT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
    // A wrong chip is a successful answer here, while the two calls that would use the flash
    // report it as an error.
    EXPECT_EQ(answer, 2);
    CodeCopy code(TestCode(100, 1));
    code.Attach(ctx_);
    EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_WRONG_TARGET);
    EXPECT_EQ(ReadChecksum(&ctx_, &value), VANTIC_E_WRONG_TARGET);
    EXPECT_EQ(value, 0);
    FakeGdbServer::Log log = server.Snapshot();
    // Reading the ID register is allowed; erasing, writing and reading from the start of flash are
    // not.
    for (const std::string& p : log.packets) {
      EXPECT_FALSE(StartsWith(p, "vFlash") || StartsWith(p, "X") || StartsWith(p, "M") ||
                   StartsWith(p, "m8000000"))
          << p;
    }
    EXPECT_EQ(server.Memory(kFlash, 16), std::vector<std::uint8_t>(16, 0x5A));
    server_.reset();
  }
}

TEST_F(GdbBackendTest, OnlyTheMaskedBitsOfTheIdRegisterCount) {
  // The low twelve bits, 0x440, are those of the expected part, and the bits above them differ
  // from kF030x8. The check has to ignore the revision and still accept the chip.
  Serve({}, 0xFFFFF440u);
  int32_t answer = -1;
  ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  EXPECT_EQ(answer, 0);
}

TEST_F(GdbBackendTest, AnIdRegisterTheServerCannotReadIsAnotherChip) {
  FakeGdbServer& server = Serve({});
  server.SetScript([](const std::string& p) -> std::optional<FakeGdbServer::Action> {
    // Takes the place of the model, which does hold this register. Other packets pass through, so
    // the connection itself works and the read alone fails.
    if (StartsWith(p, "m40015800"))
      return FakeGdbServer::Action{"E14"};
    return std::nullopt;
  });
  int32_t answer = -1, value = 0;
  ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  // An error reply to this read counts as a different chip, not as an adapter that fails to
  // respond.
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(ReadChecksum(&ctx_, &value), VANTIC_E_WRONG_TARGET);
}

TEST_F(GdbBackendTest, APartWithoutAnIdRegisterIsRefusedWithoutConnecting) {
  FakeGdbServer& server = Serve({});
  // Replaces the part SetUp selected; the ID register the server holds should then not matter.
  SelectPart(ctx_, *Part("KDR1016A"));
  CodeCopy code(TestCode(100, 1));
  code.Attach(ctx_);
  int32_t answer = -1, value = 0;
  EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_WRONG_TARGET);
  EXPECT_EQ(ReadChecksum(&ctx_, &value), VANTIC_E_WRONG_TARGET);
  EXPECT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  EXPECT_EQ(answer, 2);
  // The server is up and would have accepted, so a count of 0 shows that the refusal came before
  // any attempt to connect.
  EXPECT_EQ(server.Snapshot().connections, 0);
}

// qCRC where the server answers it, reading back where not; a flash that
// changed between writing and verifying fails either way.
TEST_F(GdbBackendTest, VerifyingUsesQcrcWhereOfferedAndCatchesADifference) {
  for (bool crc : {true, false}) {
    for (bool spoil : {false, true}) {
      SCOPED_TRACE(std::string(crc ? "qCRC" : "read back") + (spoil ? ", spoilt" : ""));
      FakeGdbServer::Options options;
      options.offersCrc = crc;
      options.memoryMap = kMemoryMap;
      FakeGdbServer& server = Serve(options);
      if (spoil) {
        // The script runs on the server's thread with the mutex held, and Poke locks it again.
        // Returning nullopt afterwards lets the model answer OK, so the client learns of the
        // damage when it verifies and not before.
        server.SetScript([&server](const std::string& p) -> std::optional<FakeGdbServer::Action> {
          if (p == "vFlashDone")
            server.Poke(kFlash + 0xC001, {0x00});  // one byte the flash lost
          return std::nullopt;
        });
      }
      // 0xC100 bytes of code reach past the spoilt offset 0xC001, so the damage falls inside the
      // code and not in the fill.
      CodeCopy code(TestCode(0xC100, 4));
      code.Attach(ctx_);
      EXPECT_EQ(UpdateTarget(&ctx_), spoil ? VANTIC_E_CHECKSUM : VANTIC_OK);
      FakeGdbServer::Log log = server.Snapshot();
      // One qCRC per 32 KiB where offered, else one that finds out; the
      // flash read back byte by byte only without it.
      EXPECT_EQ(Count(log.packets, "qCRC"), crc ? 2u : 1u);  // the byte lost is in the second
      EXPECT_EQ(Count(log.packets, "m80") > 0, !crc);
      EXPECT_EQ(log.packets.back(), "D");
      server_.reset();
    }
  }
}

TEST_F(GdbBackendTest, AConnectionClosedMidPacketIsALostAdapter) {
  // The three prefixes break the connection during writing, at 0x08002xxx, during reading back, at
  // 0x08008xxx, and in the opening exchange.
  for (const char* when : {"vFlashWrite:8002", "m8008", "qSupported"}) {
    SCOPED_TRACE(when);
    FakeGdbServer::Options options;
    options.memoryMap = kMemoryMap;
    FakeGdbServer& server = Serve(options);
    // Raw bytes go out unframed, so the client gets a '$' and some payload but no '#' before the
    // connection closes. It must not take that as a reply.
    server.SetScript(
        [when = std::string(when)](const std::string& p) -> std::optional<FakeGdbServer::Action> {
          if (StartsWith(p, when.c_str()))
            return FakeGdbServer::Action{"$00ff", true, true};
          return std::nullopt;
        });
    CodeCopy code(TestCode(0x9000, 4));
    code.Attach(ctx_);
    const auto start = Clock::now();
    EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_NO_ADAPTER);
    // The close has to be noticed at once; waiting for the missing rest would take the full 2000
    // ms time-out.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    server_.reset();
  }
}

TEST_F(GdbBackendTest, AServerThatNeverAnswersTimesOut) {
  FakeGdbServer::Options options;
  // The server still accepts and reads what arrives, so the client sees an open connection and has
  // nothing but its time-out to end the wait.
  options.silent = true;
  Serve(options);
  // Replaces the 2000 ms from SetUp.
  setenv("VANTIC_GDB_TIMEOUT", "300", 1);
  CodeCopy code(TestCode(100, 1));
  code.Attach(ctx_);
  int32_t answer = -1, value = 0;
  // The limit below comes to 1800 ms for all three calls, less than a single wait at the 2000 ms
  // from SetUp, so ignoring the shorter setting would fail the test.
  auto start = Clock::now();
  EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_NOT_RESPONDING);
  EXPECT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_E_NOT_RESPONDING);
  EXPECT_EQ(ReadChecksum(&ctx_, &value), VANTIC_E_NOT_RESPONDING);
  // Three calls, each one time-out and a little.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3 * 300 + 900));
}

TEST_F(GdbBackendTest, NoServerIsNoAdapter) {
  const std::string missing = (dir_ / "nobody.sock").string();
  for (const std::string& address :
       {"unix:" + missing, std::string("127.0.0.1:1"), std::string("/dev/no-such-probe"),
        (dir_ / "plain-file").string(), std::string("not an address"), std::string("")}) {
    SCOPED_TRACE(address);
    // The file has to exist, so that its row fails because it is not a device and not because the
    // path is missing.
    vantictest::WriteFile(dir_ / "plain-file", "not a device");
    // Serve is not called in this test, so the address is set here and nothing listens behind it.
    setenv("VANTIC_GDB_ADDRESS", address.c_str(), 1);
    CodeCopy code(TestCode(100, 1));
    code.Attach(ctx_);
    int32_t answer = -1, value = 0;
    EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_NO_ADAPTER);
    EXPECT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_E_NO_ADAPTER);
    EXPECT_EQ(ReadChecksum(&ctx_, &value), VANTIC_E_NO_ADAPTER);
  }
}

TEST_F(GdbBackendTest, EveryCallHaltsTheTargetFirstAndDetachesLast) {
  FakeGdbServer::Options options;
  options.memoryMap = kMemoryMap;
  FakeGdbServer& server = Serve(options);
  CodeCopy code(TestCode(100, 1));
  code.Attach(ctx_);
  int32_t answer = -1, value = 0;
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
  ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  ASSERT_EQ(ReadChecksum(&ctx_, &value), VANTIC_OK);
  FakeGdbServer::Log log = server.Snapshot();
  // Each call opens and closes a connection of its own; no session is kept between them.
  EXPECT_EQ(log.connections, 3);
  // One entry per connection, true when 0x03 was the first byte the server received on it, before
  // even an acknowledgement.
  EXPECT_EQ(log.interruptedFirst, std::vector<bool>(3, true));
  EXPECT_EQ(Count(log.packets, "D"), 3u);
  EXPECT_EQ(log.packets.back(), "D");
}

TEST_F(GdbBackendTest, MonitorCommandsPassOverConsoleOutput) {
  FakeGdbServer::Options options;
  options.memoryMap = kMemoryMap;
  FakeGdbServer& server = Serve(options);
  // The list is split at semicolons. The spaces around the first one and the empty piece after the
  // last must not reach the server, as the expected monitor log shows.
  setenv("VANTIC_GDB_CONNECT_COMMANDS", "swdp_scan ; tpwr enable;", 1);
  setenv("VANTIC_GDB_RESET", "reset run", 1);
  CodeCopy code(TestCode(100, 1));
  code.Attach(ctx_);
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
  FakeGdbServer::Log log = server.Snapshot();
  // Each command is answered by an 'O' packet and then OK. A client that took the console text for
  // the result would be one reply behind from there on.
  EXPECT_EQ(log.monitor, (std::vector<std::string>{"swdp_scan", "tpwr enable", "reset run"}));
  // Scan, attach, then the work; the reset after verifying, then detach.
  auto at = [&](const std::string& p) {
    // A packet that is missing gives the size of the log, one past the last position.
    return std::find(log.packets.begin(), log.packets.end(), p) - log.packets.begin();
  };
  std::string resetPacket = "qRcmd,72657365742072756e";
  // The hex is "tpwr enable", the last connect command, and the attach must be the very next
  // packet.
  EXPECT_EQ(at("vAttach;1"), at("qRcmd,7470777220656e61626c65") + 1);
  EXPECT_LT(at("vAttach;1"), at("vFlashDone"));
  // The second-to-last place leaves room for just the detach after the reset, so verifying is over
  // by then.
  EXPECT_EQ(at(resetPacket), static_cast<std::ptrdiff_t>(log.packets.size()) - 2);
}

TEST_F(GdbBackendTest, WithoutAResetCommandTheVectorTableStartsTheCode) {
  // The description refers to core.xml, so the client has to fetch a second annex before it knows
  // any register.
  const char* kTarget = R"(<?xml version="1.0"?>
<!DOCTYPE target SYSTEM "gdb-target.dtd">
<target><architecture>arm</architecture><xi:include href="core.xml"/></target>)";
  // Registers without a regnum are numbered in order, which makes sp 13 and pc 15. xpsr names its
  // own number, 25, although it is the seventeenth in the list.
  const char* kCore = R"(<?xml version="1.0"?>
<feature name="org.gnu.gdb.arm.m-profile">
  <reg name="r0" bitsize="32"/><reg name="r1" bitsize="32"/><reg name="r2" bitsize="32"/>
  <reg name="r3" bitsize="32"/><reg name="r4" bitsize="32"/><reg name="r5" bitsize="32"/>
  <reg name="r6" bitsize="32"/><reg name="r7" bitsize="32"/><reg name="r8" bitsize="32"/>
  <reg name="r9" bitsize="32"/><reg name="r10" bitsize="32"/><reg name="r11" bitsize="32"/>
  <reg name="r12" bitsize="32"/><reg name="sp" bitsize="32" type="data_ptr"/>
  <reg name="lr" bitsize="32"/><reg name="pc" bitsize="32" type="code_ptr"/>
  <reg name="xpsr" bitsize="32" regnum="25"/>
</feature>)";
  for (bool described : {true, false}) {
    SCOPED_TRACE(described ? "target description, P" : "g and G");
    FakeGdbServer::Options options;
    // Without features the server refuses 'P' and offers no description, so the client has to read
    // all registers with 'g' and write them back with 'G'.
    if (described)
      options.features = {{"target.xml", kTarget}, {"core.xml", kCore}};
    FakeGdbServer& server = Serve(options);
    std::vector<std::uint8_t> bytes = TestCode(256, 9);
    // On this processor the first word of the vector table is the initial stack pointer and the
    // second the reset address, whose lowest bit marks Thumb code and is not part of the address.
    const std::vector<std::uint8_t> sp = LittleEndian(0x20002000), reset = LittleEndian(0x080000C1);
    std::copy(sp.begin(), sp.end(), bytes.begin());
    std::copy(reset.begin(), reset.end(), bytes.begin() + 4);
    CodeCopy code(bytes);
    code.Attach(ctx_);
    ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
    FakeGdbServer::Log log = server.Snapshot();
    // sp and pc (without the Thumb bit), and the status register's T bit.
    std::map<std::uint32_t, std::uint32_t> expected = {
        {13, 0x20002000}, {15, 0x080000C0}, {described ? 25u : 16u, 0x01000000}};
    // An exact match, so no other register may be set. In the 'G' case the log holds just changed
    // values; the server's registers start at 0, so writing back an unchanged lr adds no entry.
    // The status register is index 16 there, as 'G' goes by position.
    EXPECT_EQ(log.registersSet, expected);
    EXPECT_TRUE(log.monitor.empty());
    EXPECT_EQ(log.packets.back(), "D");
    server_.reset();
  }
}

TEST_F(GdbBackendTest, NoOffLineModeAndAdapterInformationWithoutConnecting) {
  FakeGdbServer& server = Serve({});
  int32_t supported = 0;
  ASSERT_EQ(IsSupportOffLineMode(&supported), VANTIC_OK);
  EXPECT_EQ(supported, 0);
  EXPECT_EQ(OffLineMode(&ctx_), VANTIC_E_OFFLINE_UNSUPPORTED);
  uint8_t info[VANTIC_CARROW_INFO_SIZE];
  // The filler is not zero, so the end of the text is found just where the library wrote a
  // terminator.
  std::memset(info, 0xEE, sizeof info);
  ASSERT_EQ(GetCarrowInformation(info), VANTIC_OK);
  std::string text;
  // The text is stored as 16-bit units with the low byte first. Steps of 2 pick the low bytes,
  // which is enough for an ASCII address.
  for (std::size_t i = 0; i < 260 && info[i] != 0; i += 2)
    text += static_cast<char>(info[i]);
  EXPECT_EQ(text, "GDB " + server.Address());
  EXPECT_EQ(server.Snapshot().connections, 0);
}

}  // namespace
}  // namespace vantic
