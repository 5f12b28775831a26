// One conversation with a GDB server, in all-stop mode, as the adapter
// calls need it: halt, memory reads and writes, flash programming through
// the server's flash driver, CRCs, registers, monitor commands and detach.
//
// Guarantees:
//   - every packet sent, framing included, fits the server's PacketSize,
//     and 'm' asks for at most PacketSize / 2 bytes;
//   - acknowledgements are sent and awaited until the server accepts
//     QStartNoAckMode; a refused ('-') packet is sent again, a garbled
//     reply asked for again, each a few times at most;
//   - stop replies the server sends unasked (on connection, or after an
//     interrupt) are acknowledged and passed over;
//   - no wait for the server lasts longer than the time-out (the slow flash
//     steps, erase and vFlashDone, wait ten times as long).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MemoryMap.h"
#include "RspChannel.h"
#include "RspCodec.h"

namespace vantic::gdb {

class Client {
 public:
  // Called with the bytes done so far of the current transfer.
  using Advance = std::function<void(std::size_t done)>;

  Client(std::unique_ptr<Channel> channel, std::chrono::milliseconds timeout);

  // Halts a running target (0x03), asks for the server's features and turns
  // acknowledgements off where the server offers it.
  Status Start();
  // Monitor commands (qRcmd); the server's console output is collected.
  Status Monitor(std::string_view command, std::string* output = nullptr);
  // vAttach;1, which probes such as the Black Magic Probe need after their
  // scan; an empty answer (a server that is always attached) is fine.
  Status Attach();

  Status ReadMemory(std::uint64_t address, std::size_t size, std::vector<std::uint8_t>& out,
                    const Advance& advance = {});
  // 'X' where the server takes binary data, else 'M'. Packets end on
  // multiples of `align` where a packet spans one.
  Status WriteMemory(std::uint64_t address, std::span<const std::uint8_t> data, std::uint32_t align,
                     const Advance& advance = {});

  // The memory map, when the server offers one; an empty map otherwise.
  Status ReadMemoryMap(MemoryMap& map);
  Status FlashErase(std::uint64_t address, std::uint64_t length);
  Status FlashWrite(std::uint64_t address, std::span<const std::uint8_t> data,
                    const Advance& advance = {});
  Status FlashDone();

  // qCRC; nullopt in `crc` when the server does not offer it.
  Status Crc(std::uint64_t address, std::uint64_t length, std::optional<std::uint32_t>& crc);

  // Sets registers by name ("sp", "pc", "xpsr") from 32-bit values: 'P' with
  // the numbers of the server's target description, else 'g'/'G' in the
  // classic ARM layout.
  Status SetRegisters(const std::vector<std::pair<std::string, std::uint32_t>>& values);

  // 'D': the server lets the target run and the conversation ends.
  Status Detach();
  // The last words on a conversation that failed: 'D' without waiting.
  void Abandon();

  std::size_t PacketSize() const { return packetSize_; }

 private:
  enum class Wait { Normal, Long };
  Status Send(std::string_view payload, Wait wait = Wait::Normal);
  // The next packet that is not a stop reply.
  Status Receive(std::string& reply, Wait wait = Wait::Normal);
  Status Exchange(std::string_view payload, std::string& reply, Wait wait = Wait::Normal);
  // Exchange, expecting "OK".
  Status ExpectOk(std::string_view payload, const char* what, Wait wait = Wait::Normal);
  Status NextEvent(ReplyDecoder::Event& event, Wait wait);
  Status ReadXfer(const std::string& object, const std::string& annex, std::string& out,
                  bool& supported);
  Status LoadRegisterNumbers(bool& known);
  Status SetRegistersByG(const std::vector<std::pair<std::string, std::uint32_t>>& values);
  Clock::time_point Deadline(Wait wait) const;

  std::unique_ptr<Channel> channel_;
  std::chrono::milliseconds timeout_;
  ReplyDecoder decoder_;
  std::deque<std::string> pending_;  // packets that came before our ack
  bool noAck_ = false;
  std::size_t packetSize_ = 400;  // GDB's assumption until the server says
  bool memoryMapOffered_ = false;
  bool featuresOffered_ = false;
  std::optional<bool> binaryWrites_;  // 'X' accepted; unknown until tried
  std::optional<RegisterNumbering> registers_;
};

}  // namespace vantic::gdb
