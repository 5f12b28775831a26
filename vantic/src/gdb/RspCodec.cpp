/*
 * Turns payloads into framed packets and the server's byte stream back into events, with the
 * escape, run-length and hex conversions both directions need. Received bytes enter through Feed,
 * which keeps its state between calls, so a packet may arrive split at any point. EndPacket checks
 * the sum and expands runs before queueing the result, and Pop hands events out in arrival order.
 * Binary escapes are still in place then, so Unescape is a separate, later step for replies that
 * carry binary data.
 */
#include "RspCodec.h"

#include "AsciiText.h"

namespace vantic::gdb {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

// True for empty text, so callers check the length themselves.
bool AllHex(std::string_view text) {
  for (char c : text) {
    if (platform::HexDigitValue(c) < 0)
      return false;
  }
  return true;
}

}  // namespace

// Only the low eight bits of the sum survive: "OK" is 0x4f + 0x4b = 0x9a, framed as "$OK#9a".
std::uint8_t PacketChecksum(std::string_view payload) {
  unsigned sum = 0;
  for (char c : payload)
    sum += static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(sum);
}

std::string FramePacket(std::string_view payload) {
  std::string frame;
  frame.reserve(payload.size() + 4);
  frame += '$';
  frame += payload;
  frame += '#';
  std::uint8_t sum = PacketChecksum(payload);
  frame += kDigits[sum >> 4];
  frame += kDigits[sum & 15];
  return frame;
}

void AppendEscaped(std::string& out, std::span<const std::uint8_t> data) {
  for (std::uint8_t b : data) {
    if (EscapedSize(b) == 2) {
      out += '}';
      out += static_cast<char>(b ^ 0x20);
    } else {
      out += static_cast<char>(b);
    }
  }
}

std::optional<std::vector<std::uint8_t>> Unescape(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (b == '}') {
      // Stepping past the '}' here means the byte after it is taken as data and never tested as an
      // escape.
      if (++i == text.size())
        return std::nullopt;
      b = static_cast<std::uint8_t>(text[i]) ^ 0x20;
    }
    out.push_back(b);
  }
  return out;
}

std::optional<std::string> ExpandRuns(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit));
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '*') {
      out += c;
    } else {
      if (out.empty() || i + 1 == text.size())
        return std::nullopt;
      // A space (32) gives 3, so "0* " becomes "0000". The cast keeps bytes from 0x80 up positive
      // where char is signed.
      int repeat = static_cast<unsigned char>(text[++i]) - 29;
      if (repeat < 1)
        return std::nullopt;
      out.append(static_cast<std::size_t>(repeat), out.back());
    }
    // Tested after each step, so the text can pass the limit by one run, at most 226 characters,
    // before it is refused.
    if (out.size() > limit)
      return std::nullopt;
  }
  return out;
}

std::string HexEncode(std::span<const std::uint8_t> data) {
  std::string out;
  out.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

void AppendHex(std::string& out, std::uint64_t value) {
  char digits[16];
  int n = 0;
  // The loop runs at least once, so zero comes out as "0". Digits are gathered lowest first and
  // then appended in reverse.
  do {
    digits[n++] = kDigits[value & 15];
    value >>= 4;
  } while (value != 0);
  while (n > 0)
    out += digits[--n];
}

std::optional<std::vector<std::uint8_t>> HexDecode(std::string_view text) {
  // Empty text decodes to an empty vector, which is distinct from nullopt.
  if (text.size() % 2 != 0)
    return std::nullopt;
  std::vector<std::uint8_t> out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    int high = platform::HexDigitValue(text[2 * i]);
    int low = platform::HexDigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return out;
}

std::optional<std::uint64_t> ParseHexNumber(std::string_view text) {
  // Sixteen digits fill 64 bits exactly, so the shift below cannot lose any; leading zeros count
  // towards the sixteen.
  if (text.empty() || text.size() > 16)
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int d = platform::HexDigitValue(c);
    if (d < 0)
      return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(d);
  }
  return value;
}

bool IsErrorReply(std::string_view payload) {
  if (payload.size() < 2 || payload[0] != 'E')
    return false;
  // "E.text" is the textual form some servers give with error-message+.
  return payload[1] == '.' || (payload.size() == 3 && AllHex(payload.substr(1)));
}

bool IsStopReply(std::string_view payload) {
  if (payload.size() < 3)
    return false;
  char kind = payload[0];
  if (kind != 'S' && kind != 'T' && kind != 'W' && kind != 'X')
    return false;
  if (platform::HexDigitValue(payload[1]) < 0 || platform::HexDigitValue(payload[2]) < 0)
    return false;
  // 'T' may have anything after its two digits, 'S' nothing, and 'W' or 'X' only text that starts
  // with ';'.
  if (kind == 'T' || payload.size() == 3)
    return true;
  return kind != 'S' && payload[3] == ';';
}

bool IsOutputPacket(std::string_view payload) {
  // The odd total length is the 'O' plus whole digit pairs; "OK" is too short to match.
  return payload.size() >= 3 && payload[0] == 'O' && payload.size() % 2 == 1 &&
         AllHex(payload.substr(1));
}

void ReplyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) {
    switch (state_) {
      case State::Idle:
        if (c == '$') {
          state_ = State::Payload;
          raw_.clear();
          overflow_ = false;
        } else if (c == '+') {
          events_.push_back({Event::Kind::Ack, {}});
        } else if (c == '-') {
          events_.push_back({Event::Kind::Nak, {}});
        }
        break;
      case State::Payload:
        if (c == '#') {
          state_ = State::Check1;
        } else if (c == '$') {
          raw_.clear();
          overflow_ = false;
        } else if (raw_.size() < limit_) {
          raw_ += c;
        } else {
          // Excess bytes are dropped but still read up to '#', so the decoder stays in step with
          // the stream.
          overflow_ = true;
        }
        break;
      case State::Check1:
        check_ = platform::HexDigitValue(c);
        state_ = State::Check2;
        break;
      case State::Check2: {
        int low = platform::HexDigitValue(c);
        // A bad digit in either place becomes -1, which equals no byte sum, so the packet ends as
        // Corrupt.
        EndPacket(check_ < 0 || low < 0 ? -1 : check_ << 4 | low);
        break;
      }
    }
  }
}

void ReplyDecoder::EndPacket(int received) {
  state_ = State::Idle;
  std::optional<std::string> payload;
  if (!overflow_ && received == PacketChecksum(raw_))
    payload = ExpandRuns(raw_, limit_);
  if (payload) {
    events_.push_back({Event::Kind::Packet, std::move(*payload)});
  } else {
    events_.push_back({Event::Kind::Corrupt, {}});
  }
  raw_.clear();
}

// Call only when HasEvent() is true, since the queue's front is taken unchecked.
ReplyDecoder::Event ReplyDecoder::Pop() {
  Event e = std::move(events_.front());
  events_.pop_front();
  return e;
}

}  // namespace vantic::gdb
