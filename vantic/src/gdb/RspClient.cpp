/*
 * Speaks the GDB remote protocol over a Channel to halt a target and reach its memory, flash and
 * registers. Send frames a payload and waits for its acknowledgement, Receive returns the next
 * packet that is not a stop reply, and both take their events from NextEvent, which feeds channel
 * bytes to the decoder. Exchange joins the two, and ExpectOk also judges the answer. Start belongs
 * before the other requests, because it learns the packet size, the documents on offer and the
 * no-ack mode they go by.
 */
#include "RspClient.h"

#include <algorithm>

namespace vantic::gdb {

namespace {

constexpr int kMaxAttempts = 5;             // sends of one packet the server refuses
constexpr int kMaxGarbled = 5;              // garbled replies asked for again
constexpr std::size_t kMinPacketSize = 64;  // room for every command's header
constexpr std::size_t kMaxPacketSize = 1u << 20;
constexpr std::size_t kMaxXferSize = 1u << 20;  // one XML document
// target.xml is depth 0, so a document at depth 4 is still read but may not include another.
constexpr int kMaxIncludeDepth = 4;
// Stretches the time-out for Wait::Long, which flash erase and the final flash step use because
// they can keep a server busy.
constexpr int kLongWaitFactor = 10;

std::string Hex(std::uint64_t value) {
  std::string out;
  AppendHex(out, value);
  return out;
}

// Texts here are built by appending: GCC 12 at -O3 misreads a chain of `+`
// that starts from a short literal as an overlapping copy (-Wrestrict).
std::string Quote(std::string_view reply) {
  std::string quoted(1, '"');
  quoted += reply.substr(0, 40);
  quoted += reply.size() > 40 ? "...\"" : "\"";
  return quoted;
}

// "<command><address>,<length>", the head of m, M and X packets.
std::string AddressAndLength(char command, std::uint64_t address, std::size_t length) {
  std::string head(1, command);
  head += Hex(address);
  head += ',';
  head += Hex(length);
  return head;
}

// The bytes of `data` from `from` that fit `room` once escaped.
std::size_t EscapedFit(std::span<const std::uint8_t> data, std::size_t from, std::size_t room) {
  std::size_t used = 0, n = 0;
  // Stops before a byte whose escaped form would not fit, so no escape pair is split between
  // packets. With room 3 and three bytes of which the second needs an escape, the sizes 1 and 2
  // fill the room and the result is 2.
  while (from + n < data.size()) {
    std::size_t size = EscapedSize(data[from + n]);
    if (used + size > room)
      break;
    used += size;
    ++n;
  }
  return n;
}

// Shortens a packet of n bytes at `address` to end on a multiple of `align`,
// where one lies inside it.
std::size_t Aligned(std::uint64_t address, std::size_t n, std::uint32_t align) {
  if (align <= 1)
    return n;
  // For address 0x1003, n 0x20 and align 8, end is 0x1023 and cut 0x1020, so 0x1d bytes go out and
  // the next packet starts aligned. If cut does not lie past address, n stays whole, since
  // shortening would leave nothing to send.
  std::uint64_t end = address + n;
  std::uint64_t cut = end - end % align;
  return cut > address ? static_cast<std::size_t>(cut - address) : n;
}

// Gives the bytes in target order, low byte first: 0x12345678 in 8 bytes becomes
// "7856341200000000". Bytes past the fourth stay zero, and the limit of 4 also keeps the shift
// below the width of value.
std::string LittleEndianHex(std::uint32_t value, std::uint32_t bytes) {
  std::vector<std::uint8_t> data(bytes, 0);
  for (std::uint32_t i = 0; i < bytes && i < 4; ++i)
    data[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return HexEncode(data);
}

}  // namespace

Client::Client(std::unique_ptr<Channel> channel, std::chrono::milliseconds timeout)
    : channel_(std::move(channel)), timeout_(timeout) {}

// Counted from the moment of the call, so the time-out bounds one wait and not a whole operation
// of many packets.
Clock::time_point Client::Deadline(Wait wait) const {
  return Clock::now() + timeout_ * (wait == Wait::Long ? kLongWaitFactor : 1);
}

Status Client::NextEvent(ReplyDecoder::Event& event, Wait wait) {
  Clock::time_point deadline = Deadline(wait);
  // One read may bring part of an event or several. Whatever is left stays in the decoder, and
  // later calls take it from there before they read again.
  while (!decoder_.HasEvent()) {
    std::string bytes;
    if (Status s = channel_->Read(bytes, deadline); !s.Ok())
      return s;
    decoder_.Feed(bytes);
  }
  event = decoder_.Pop();
  // Acknowledging here covers every intact packet, also those Send only sets aside. A corrupt one
  // is left for the caller to deal with.
  if (event.kind == ReplyDecoder::Event::Kind::Packet && !noAck_)
    return channel_->Write("+", Deadline(Wait::Normal));
  return {};
}

Status Client::Send(std::string_view payload, Wait wait) {
  std::string frame = FramePacket(payload);
  // The limit applies to the whole frame: the payload plus '$', '#' and two checksum digits. Those
  // are the 4 characters the write methods below subtract from packetSize_.
  if (frame.size() > packetSize_)
    return Status::Fail(Failure::Garbled, "a packet larger than the server takes");
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    if (Status s = channel_->Write(frame, Deadline(Wait::Normal)); !s.Ok())
      return s;
    if (noAck_)
      return {};
    // Waits until the packet is taken or refused. Only a refusal leads to another send; a time-out
    // goes straight back to the caller, because the server may already have acted on the packet.
    for (bool resend = false; !resend;) {
      ReplyDecoder::Event event;
      if (Status s = NextEvent(event, wait); !s.Ok())
        return s;
      switch (event.kind) {
        case ReplyDecoder::Event::Kind::Ack:
          return {};
        case ReplyDecoder::Event::Kind::Nak:
          resend = true;
          break;
        case ReplyDecoder::Event::Kind::Packet:
          // Sent before our packet was taken, so not its answer.
          pending_.push_back(std::move(event.payload));
          break;
        // Asks for the damaged packet again and keeps waiting for our own acknowledgement, without
        // using up an attempt.
        case ReplyDecoder::Event::Kind::Corrupt:
          if (Status s = channel_->Write("-", Deadline(Wait::Normal)); !s.Ok())
            return s;
          break;
      }
    }
  }
  return Status::Fail(Failure::Garbled,
                      "the server refused a packet " + std::to_string(kMaxAttempts) + " times");
}

Status Client::Receive(std::string& reply, Wait wait) {
  // Packets that came before the acknowledgement are never the answer;
  // only stop replies are expected there.
  while (!pending_.empty()) {
    std::string early = std::move(pending_.front());
    pending_.pop_front();
    // An early stop reply is dropped. Accepting another early packet as the answer would pair this
    // and later replies with the wrong requests.
    if (!IsStopReply(early))
      return Status::Fail(Failure::Garbled, "an answer before the question: " + Quote(early));
  }
  for (int garbled = 0;;) {
    ReplyDecoder::Event event;
    if (Status s = NextEvent(event, wait); !s.Ok())
      return s;
    if (event.kind == ReplyDecoder::Event::Kind::Corrupt) {
      // Within one call five garbled replies are asked for again and the sixth gives up. In no-ack
      // mode the first one does, since '-' has no use there.
      if (noAck_ || ++garbled > kMaxGarbled)
        return Status::Fail(Failure::Garbled, "garbled replies");
      if (Status s = channel_->Write("-", Deadline(Wait::Normal)); !s.Ok())
        return s;
      continue;
    }
    // Stray acknowledgements and stop replies, such as the one the interrupt in Start may cause,
    // are passed over. Each further event gets a fresh time-out.
    if (event.kind != ReplyDecoder::Event::Kind::Packet || IsStopReply(event.payload))
      continue;
    reply = std::move(event.payload);
    return {};
  }
}

Status Client::Exchange(std::string_view payload, std::string& reply, Wait wait) {
  if (Status s = Send(payload, wait); !s.Ok())
    return s;
  return Receive(reply, wait);
}

Status Client::ExpectOk(std::string_view payload, const char* what, Wait wait) {
  std::string reply;
  if (Status s = Exchange(payload, reply, wait); !s.Ok())
    return s;
  if (reply == "OK")
    return {};
  // In this protocol an empty reply means that the server does not know the command, which callers
  // must be able to tell from a command that failed.
  if (reply.empty())
    return Status::Fail(Failure::Unsupported, std::string("the server does not offer ") + what);
  if (IsErrorReply(reply))
    return Status::Fail(Failure::ErrorReply, std::string(what) + " failed: " + Quote(reply));
  return Status::Fail(Failure::Garbled, std::string(what) + ": unexpected " + Quote(reply));
}

// The interrupt is a bare byte outside the packet framing, so no acknowledgement is awaited for
// it. The reply to qSupported then sets the limits and modes for what follows.
Status Client::Start() {
  // A target that runs is halted; one that is halted ignores it.
  if (Status s = channel_->Write("\x03", Deadline(Wait::Normal)); !s.Ok())
    return s;
  std::string reply;
  if (Status s = Exchange("qSupported:xmlRegisters=arm", reply); !s.Ok())
    return s;
  bool offersNoAck = false;
  std::string_view rest = reply;
  // Splits the reply at semicolons and passes over features it does not know.
  // "PacketSize=400;QStartNoAckMode+" gives two: the size is hexadecimal, so packetSize_ becomes
  // 1024, and the second is only noted until the whole list is read.
  while (!rest.empty()) {
    std::size_t semicolon = rest.find(';');
    std::string_view feature = rest.substr(0, semicolon);
    rest.remove_prefix(semicolon == std::string_view::npos ? rest.size() : semicolon + 1);
    if (feature.starts_with("PacketSize=")) {
      std::optional<std::uint64_t> size = ParseHexNumber(feature.substr(11));
      if (!size || *size < kMinPacketSize)
        return Status::Fail(Failure::Garbled, "unusable " + std::string(feature));
      packetSize_ = static_cast<std::size_t>(std::min<std::uint64_t>(*size, kMaxPacketSize));
    } else if (feature == "qXfer:memory-map:read+") {
      memoryMapOffered_ = true;
    } else if (feature == "qXfer:features:read+") {
      featuresOffered_ = true;
    } else if (feature == "QStartNoAckMode+") {
      offersNoAck = true;
    }
  }
  if (offersNoAck) {
    if (Status s = ExpectOk("QStartNoAckMode", "no-ack mode"); !s.Ok())
      return s;
    // Set only after the OK has come in, because this exchange itself still runs with
    // acknowledgements: NextEvent must have sent '+' for that OK.
    noAck_ = true;
  }
  return {};
}

Status Client::Monitor(std::string_view command, std::string* output) {
  std::vector<std::uint8_t> bytes(command.begin(), command.end());
  if (Status s = Send("qRcmd," + HexEncode(bytes)); !s.Ok())
    return s;
  std::string text;
  for (;;) {
    std::string reply;
    if (Status s = Receive(reply); !s.Ok())
      return s;
    // Output arrives in packets of its own ahead of the final answer. Each Receive starts a new
    // time-out, so a slow command may run on for as long as it keeps printing.
    if (IsOutputPacket(reply)) {
      if (auto decoded = HexDecode(std::string_view(reply).substr(1)))
        text.append(decoded->begin(), decoded->end());
      continue;
    }
    // Handed over before the answer is judged, so the caller gets the text of a failed command
    // too.
    if (output != nullptr)
      *output = text;
    const std::string name = "monitor command \"" + std::string(command) + "\"";
    if (reply == "OK")
      return {};
    if (reply.empty())
      return Status::Fail(Failure::Unsupported, "the server has no " + name);
    if (IsErrorReply(reply))
      return Status::Fail(Failure::ErrorReply, name + " failed: " + Quote(reply) + " " + text);
    // A final answer of hex-encoded output instead of "OK".
    if (auto decoded = HexDecode(reply)) {
      if (output != nullptr)
        output->append(decoded->begin(), decoded->end());
      return {};
    }
    return Status::Fail(Failure::Garbled, name + ": unexpected " + Quote(reply));
  }
}

Status Client::Attach() {
  if (Status s = Send("vAttach;1"); !s.Ok())
    return s;
  // The answer to vAttach is a stop reply, which Receive passes over; read
  // it here instead.
  for (;;) {
    ReplyDecoder::Event event;
    if (Status s = NextEvent(event, Wait::Normal); !s.Ok())
      return s;
    if (event.kind == ReplyDecoder::Event::Kind::Corrupt)
      return Status::Fail(Failure::Garbled, "garbled answer to vAttach");
    if (event.kind != ReplyDecoder::Event::Kind::Packet)
      continue;
    if (IsErrorReply(event.payload))
      return Status::Fail(Failure::ErrorReply, "attaching failed: " + Quote(event.payload));
    return {};
  }
}

Status Client::ReadMemory(std::uint64_t address, std::size_t size, std::vector<std::uint8_t>& out,
                          const Advance& advance) {
  // Each byte comes back as two hex digits, so a packetSize_ of 1024 asks for 512 bytes at a time.
  const std::size_t chunk = packetSize_ / 2;
  out.clear();
  out.reserve(size);
  while (out.size() < size) {
    const std::uint64_t at = address + out.size();
    const std::size_t n = std::min(chunk, size - out.size());
    std::string reply;
    if (Status s = Exchange(AddressAndLength('m', at, n), reply); !s.Ok())
      return s;
    if (reply.empty())
      return Status::Fail(Failure::Unsupported, "the server cannot read memory");
    if (IsErrorReply(reply)) {
      return Status::Fail(Failure::ErrorReply, "reading " + std::to_string(n) + " bytes at 0x" +
                                                   Hex(at) + ": " + Quote(reply));
    }
    std::optional<std::vector<std::uint8_t>> bytes = HexDecode(reply);
    // A reply shorter than asked is fine, as the next request goes on where it ended. An empty one
    // would repeat the same request forever, and a longer one would push out past size.
    if (!bytes || bytes->empty() || bytes->size() > n)
      return Status::Fail(Failure::Garbled, "reading at 0x" + Hex(at) + ": " + Quote(reply));
    out.insert(out.end(), bytes->begin(), bytes->end());
    if (advance)
      advance(out.size());
  }
  return {};
}

Status Client::WriteMemory(std::uint64_t address, std::span<const std::uint8_t> data,
                           std::uint32_t align, const Advance& advance) {
  if (!binaryWrites_) {
    // GDB's own probe: a zero-length 'X' answered empty means no 'X'.
    std::string reply;
    if (Status s = Exchange("X" + Hex(address) + ",0:", reply); !s.Ok())
      return s;
    // Kept for the client's later writes, so the probe is made once. An error reply counts as
    // support, since the server recognised the command.
    binaryWrites_ = !reply.empty();
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const std::uint64_t at = address + done;
    const std::size_t left = data.size() - done;
    // The length written with as many digits as the whole rest needs.
    const std::size_t header = 1 + Hex(at).size() + 1 + Hex(left).size() + 1;
    if (header + 4 >= packetSize_)
      return Status::Fail(Failure::Garbled, "the server's packets are too small");
    // The header is the command letter, address, comma, length and colon. With packetSize_ 1024,
    // address 0x20000000 and 0x1000 bytes left it takes 1 + 8 + 1 + 4 + 1 = 15 characters, which
    // leaves room for 1005, or 502 bytes as hex.
    const std::size_t room = packetSize_ - 4 - header;
    std::size_t n = *binaryWrites_ ? EscapedFit(data, done, room) : std::min(left, room / 2);
    if (n == 0)
      return Status::Fail(Failure::Garbled, "the server's packets are too small");
    // Only a packet with more to follow is cut; the last one carries its tail whole. With align 4,
    // the 502 bytes from 0x20000000 become 500, so the next packet starts on a multiple of 4.
    if (n < left)
      n = Aligned(at, n, align);
    std::string payload = AddressAndLength(*binaryWrites_ ? 'X' : 'M', at, n);
    payload += ':';
    if (*binaryWrites_) {
      AppendEscaped(payload, data.subspan(done, n));
    } else {
      payload += HexEncode(data.subspan(done, n));
    }
    if (Status s = ExpectOk(payload, "writing memory"); !s.Ok()) {
      s.detail += " at 0x" + Hex(at);
      return s;
    }
    done += n;
    // Reports the total the server has confirmed so far, not the size of this packet.
    if (advance)
      advance(done);
  }
  return {};
}

Status Client::ReadXfer(const std::string& object, const std::string& annex, std::string& out,
                        bool& supported) {
  out.clear();
  supported = true;
  // Leaves room for the 4 framing characters and the letter that opens each reply.
  const std::size_t length = packetSize_ - 5;
  for (;;) {
    std::string reply;
    // The offset counts unescaped bytes, so it is the size of what has been gathered so far.
    std::string request =
        "qXfer:" + object + ":read:" + annex + ":" + Hex(out.size()) + "," + Hex(length);
    if (Status s = Exchange(request, reply); !s.Ok())
      return s;
    // Only an empty reply to the first request means that the object is not offered; once data has
    // come, it breaks the protocol and is refused below.
    if (reply.empty() && out.empty()) {
      supported = false;
      return {};
    }
    if (IsErrorReply(reply))
      return Status::Fail(Failure::ErrorReply,
                          "reading " + object + " " + annex + ": " + Quote(reply));
    if (reply.empty() || (reply[0] != 'm' && reply[0] != 'l'))
      return Status::Fail(Failure::Garbled, "reading " + object + ": unexpected " + Quote(reply));
    std::optional<std::vector<std::uint8_t>> data = Unescape(std::string_view(reply).substr(1));
    if (!data)
      return Status::Fail(Failure::Garbled, "reading " + object + ": bad escape");
    out.append(data->begin(), data->end());
    // 'l' marks the last part of the document, while 'm' says that more follows.
    if (reply[0] == 'l')
      return {};
    // An 'm' reply without data would make the next request the same as this one, forever. The
    // size limit stops a server that never sends 'l'.
    if (data->empty() || out.size() > kMaxXferSize)
      return Status::Fail(Failure::Garbled, "reading " + object + ": no end");
  }
}

// Succeeds with an empty map when the server does not offer one, so an Ok status alone does not
// promise any regions.
Status Client::ReadMemoryMap(MemoryMap& map) {
  map = MemoryMap{};
  if (!memoryMapOffered_)
    return {};
  std::string xml;
  bool supported = false;
  if (Status s = ReadXfer("memory-map", "", xml, supported); !s.Ok() || !supported)
    return s;
  map = ParseMemoryMap(xml);
  if (!map.error.empty())
    return Status::Fail(Failure::Garbled, "the server's memory map: " + map.error);
  return {};
}

Status Client::FlashErase(std::uint64_t address, std::uint64_t length) {
  Status s = ExpectOk("vFlashErase:" + Hex(address) + "," + Hex(length), "flash erase", Wait::Long);
  if (!s.Ok())
    s.detail += " at 0x" + Hex(address);
  return s;
}

Status Client::FlashWrite(std::uint64_t address, std::span<const std::uint8_t> data,
                          const Advance& advance) {
  std::size_t done = 0;
  while (done < data.size()) {
    const std::uint64_t at = address + done;
    std::string payload = "vFlashWrite:" + Hex(at) + ":";
    if (payload.size() + 4 >= packetSize_)
      return Status::Fail(Failure::Garbled, "the server's packets are too small");
    // vFlashWrite states no length; the data runs to the end of the packet. With packetSize_ 1024
    // and address 0x8000000 the head takes 12 + 7 + 1 = 20 characters, which leaves 1000 for
    // escaped data.
    const std::size_t n = EscapedFit(data, done, packetSize_ - 4 - payload.size());
    if (n == 0)
      return Status::Fail(Failure::Garbled, "the server's packets are too small");
    AppendEscaped(payload, data.subspan(done, n));
    if (Status s = ExpectOk(payload, "flash write"); !s.Ok()) {
      s.detail += " at 0x" + Hex(at);
      return s;
    }
    done += n;
    if (advance)
      advance(done);
  }
  return {};
}

// Ends a series of erases and writes. The protocol lets a server put off the flash work until this
// command, so an earlier OK does not prove that the flash is programmed, and the wait here is
// long.
Status Client::FlashDone() {
  return ExpectOk("vFlashDone", "flash programming", Wait::Long);
}

Status Client::Crc(std::uint64_t address, std::uint64_t length, std::optional<std::uint32_t>& crc) {
  crc.reset();
  std::string reply;
  if (Status s = Exchange("qCRC:" + Hex(address) + "," + Hex(length), reply); !s.Ok())
    return s;
  // Empty: not offered. An error: the caller reads the memory instead, which
  // reports a real read failure in its own terms.
  if (reply.empty() || IsErrorReply(reply))
    return {};
  std::optional<std::uint64_t> value;
  // "C1a2b" gives 0x1a2b. A reply without the 'C', or with something other than a number after it,
  // leaves value empty and is refused below, as is a number wider than 32 bits.
  if (reply[0] == 'C')
    value = ParseHexNumber(std::string_view(reply).substr(1));
  if (!value || *value > 0xFFFFFFFFu)
    return Status::Fail(Failure::Garbled, "qCRC: unexpected " + Quote(reply));
  crc = static_cast<std::uint32_t>(*value);
  return {};
}

Status Client::LoadRegisterNumbers(bool& known) {
  known = false;
  // The numbering is read from the server once and then kept for this client.
  if (registers_) {
    known = true;
    return {};
  }
  if (!featuresOffered_)
    return {};
  RegisterNumbering numbering;
  int documents = 0;
  // Depth-first, so included registers take their place in the numbering.
  std::function<Status(const std::string&, int, bool&)> load =
      [&](const std::string& annex, int depth, bool& found) -> Status {
    std::string xml;
    // A document the server does not serve is no failure at this point. For target.xml it leaves
    // known false, while for an included one the caller below makes it an error, since a gap would
    // shift the numbers after it.
    if (Status s = ReadXfer("features", annex, xml, found); !s.Ok() || !found)
      return s;
    TargetDescription description = ParseTargetDescription(xml);
    if (!description.error.empty())
      return Status::Fail(Failure::Garbled, annex + ": " + description.error);
    for (const TargetItem& item : description.items) {
      if (item.include.empty()) {
        numbering.Add(item);
        continue;
      }
      // The depth limit stops a document that includes itself. The count bounds the breadth: 32
      // includes in all are followed and the next one fails.
      if (depth >= kMaxIncludeDepth || ++documents > 32)
        return Status::Fail(Failure::Garbled, "target description includes too deep");
      bool included = false;
      if (Status s = load(item.include, depth + 1, included); !s.Ok())
        return s;
      if (!included)
        return Status::Fail(Failure::Garbled, "the server lacks " + item.include);
    }
    return {};
  };
  bool found = false;
  if (Status s = load("target.xml", 0, found); !s.Ok() || !found)
    return s;
  // Stored only after the whole tree has been read, so a failure leaves no partial numbering
  // behind and the next call tries again.
  registers_ = std::move(numbering);
  known = true;
  return {};
}

Status Client::SetRegisters(const std::vector<std::pair<std::string, std::uint32_t>>& values) {
  bool known = false;
  if (Status s = LoadRegisterNumbers(known); !s.Ok())
    return s;
  // Writing single registers needs numbers for at least sp and pc. Without them the whole register
  // block is rewritten instead.
  if (!known || !registers_->Find("sp") || !registers_->Find("pc"))
    return SetRegistersByG(values);
  for (const auto& [name, value] : values) {
    std::optional<RegisterNumbering::Register> reg = registers_->Find(name);
    // A name the description lacks is skipped without an error, so the caller is not told that its
    // value was not set.
    if (!reg)
      continue;
    std::string reply;
    // Register 13 with 32 bits and value 0x20001000 gives "Pd=00100020". The width comes from the
    // description, with one byte as the least, so a bitsize below 8 still sends a value.
    if (Status s = Exchange(
            "P" + Hex(reg->number) + "=" + LittleEndianHex(value, std::max(1u, reg->bitsize / 8)),
            reply);
        !s.Ok()) {
      return s;
    }
    // The server has no 'P', so all the values go through the block write.
    if (reply.empty())
      return SetRegistersByG(values);
    if (reply != "OK")
      return Status::Fail(Failure::ErrorReply, "setting " + name + ": " + Quote(reply));
  }
  return {};
}

// Reads the whole block, changes the named words and writes it back, because 'G' sets all the
// registers at once and the others must keep their contents.
Status Client::SetRegistersByG(const std::vector<std::pair<std::string, std::uint32_t>>& values) {
  std::string reply;
  if (Status s = Exchange("g", reply); !s.Ok())
    return s;
  if (IsErrorReply(reply))
    return Status::Fail(Failure::ErrorReply, "reading the registers: " + Quote(reply));
  std::optional<std::vector<std::uint8_t>> bytes = HexDecode(reply);
  // sp and pc lie within the first 16 words, so this check keeps their offsets inside the block.
  if (!bytes || bytes->size() < 16 * 4)
    return Status::Fail(Failure::Garbled, "reading the registers: " + Quote(reply));
  // r0..r15 first; the status register follows pc in the M-profile layout
  // (17 words) and sits after the eight FPA registers and fps in the classic
  // one.
  auto offsetOf = [&](const std::string& name) -> std::optional<std::size_t> {
    if (name == "sp")
      return 13 * 4;
    if (name == "pc")
      return 15 * 4;
    if (name == "xpsr" && bytes->size() == 17 * 4)
      return 16 * 4;
    // The eight FPA registers take 12 bytes each and fps 4, so the status register starts at 64 +
    // 96 + 4 = 164 bytes, which is word 41. The block must hold 42 words for it to be there.
    if (name == "xpsr" && bytes->size() >= 42 * 4)
      return 41 * 4;
    // Names without a known place are left out of the write, without an error.
    return std::nullopt;
  };
  for (const auto& [name, value] : values) {
    if (std::optional<std::size_t> at = offsetOf(name)) {
      for (int i = 0; i < 4; ++i)
        (*bytes)[*at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }
  return ExpectOk("G" + HexEncode(*bytes), "writing the registers");
}

Status Client::Detach() {
  std::string reply;
  Status s = Exchange("D", reply);
  // A server may close at once instead of answering: the target is free.
  if (s.failure == Failure::Closed)
    return {};
  if (!s.Ok())
    return s;
  if (reply == "OK" || reply.empty())
    return {};
  return Status::Fail(Failure::ErrorReply, "detaching: " + Quote(reply));
}

// Sends one detach and waits for neither acknowledgement nor answer, spending at most 100 ms and
// ignoring the outcome. Any answer stays unread, where a later exchange would take it for its own,
// so this belongs at the end of a client's use.
void Client::Abandon() {
  channel_->Write(FramePacket("D"), Clock::now() + std::chrono::milliseconds(100));
}

}  // namespace vantic::gdb
