// The byte-level rules of the GDB remote serial protocol, free of sockets so
// tests and a fuzzer can feed them anything:
//   - a packet is "$" payload "#" and two hex digits of the payload's byte
//     sum modulo 256;
//   - binary data ('X', vFlashWrite, qXfer replies) escapes '#', '$', '}'
//     and '*' as '}' followed by the byte XOR 0x20;
//   - a reply may shorten runs: "c*N" is c followed by N - 29 more copies of
//     c (the checksum covers the shortened text);
//   - acknowledgements '+' and '-' travel outside packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantic::gdb {

std::uint8_t PacketChecksum(std::string_view payload);
// "$payload#cs"; the payload is sent as given (already escaped).
std::string FramePacket(std::string_view payload);

// Appends `data` with the binary escapes.
void AppendEscaped(std::string& out, std::span<const std::uint8_t> data);
// The bytes `byte` takes once escaped: 1 or 2.
inline std::size_t EscapedSize(std::uint8_t byte) {
  return byte == '#' || byte == '$' || byte == '}' || byte == '*' ? 2 : 1;
}
// Undoes the binary escapes; nullopt for a '}' with nothing after it.
std::optional<std::vector<std::uint8_t>> Unescape(std::string_view text);

// Expands run-length encoding: "c*N" repeats c (N - 29) more times. nullopt
// for a '*' with no character before it or no count after it, a count that
// repeats nothing (below 30), or an expansion longer than `limit`.
std::optional<std::string> ExpandRuns(std::string_view text, std::size_t limit);

// Hexadecimal helpers.
std::string HexEncode(std::span<const std::uint8_t> data);
void AppendHex(std::string& out, std::uint64_t value);  // no leading zeros
std::optional<std::vector<std::uint8_t>> HexDecode(std::string_view text);
// A hexadecimal number of 1 to 16 digits and nothing else.
std::optional<std::uint64_t> ParseHexNumber(std::string_view text);

// What one reply payload means, for the replies the client waits for.
bool IsErrorReply(std::string_view payload);  // "E" and two hex digits, or "E." text
// A stop reply: "S" and two hex digits (the signal), "T" and two hex digits
// and optional fields, or "W"/"X" with an exit code. These come unasked when a server halts the
// target on connection or on an interrupt, and are passed over.
bool IsStopReply(std::string_view payload);
// Console output: "O" and an even number (at least 2) of hex digits.
bool IsOutputPacket(std::string_view payload);

// Splits the bytes a server sends into acknowledgements and packets.
// Bytes outside packets other than '+' and '-' are skipped; a '$' inside a
// packet starts the packet afresh, as GDB does. Packets longer than the
// limit, with a wrong checksum or with a bad run-length code come out as
// Corrupt, so the caller can ask for them again.
class ReplyDecoder {
 public:
  struct Event {
    enum class Kind { Ack, Nak, Packet, Corrupt };
    Kind kind;
    std::string payload;  // Packet: expanded, still escaped
  };

  explicit ReplyDecoder(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  void Feed(std::string_view bytes);
  bool HasEvent() const { return !events_.empty(); }
  Event Pop();
  // True while a packet has started but not ended.
  bool InsidePacket() const { return state_ != State::Idle; }

  static constexpr std::size_t kDefaultLimit = 1u << 20;

 private:
  enum class State { Idle, Payload, Check1, Check2 };
  void EndPacket(int received);

  std::size_t limit_;
  State state_ = State::Idle;
  std::string raw_;  // payload as received
  bool overflow_ = false;
  int check_ = 0;  // first checksum digit
  std::deque<Event> events_;
};

}  // namespace vantic::gdb
