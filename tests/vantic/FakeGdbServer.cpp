/*
 * Plays the server side of the GDB remote protocol on a Unix socket, with its own memory model and
 * a log of what the client sent. One thread accepts connections in Run and hands each to Serve,
 * which cuts the byte stream into packets, settles the acknowledgement and takes the reply from
 * the test's script or, failing that, from Answer. Frame adds the checksum and Send writes the
 * bytes out, whole or in pieces. Test thread and server thread share memory, script and log under
 * one recursive mutex. Refusals and garbled frames count down over the server's life, while no-ack
 * mode is reset for each connection.
 */
#include "FakeGdbServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vantictest {

namespace {

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Gives nullopt for an odd number of digits or for a pair strtoul does not consume whole: "4g"
// stops after one character, so end is not pair + 2. Empty text gives an empty vector, not
// nullopt.
std::optional<std::vector<std::uint8_t>> FromHex(const std::string& text) {
  if (text.size() % 2 != 0)
    return std::nullopt;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    char pair[3] = {text[i], text[i + 1], 0};
    char* end = nullptr;
    unsigned long v = std::strtoul(pair, &end, 16);
    if (end != pair + 2)
      return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

// Parsing stops at the first character that is not a hex digit, so callers may pass the rest of a
// packet or map, and a leading 0x is accepted. The text must start with a number, since stoull
// throws when it finds none.
std::uint64_t Number(const std::string& text) {
  return std::stoull(text, nullptr, 16);
}

// '}' announces that the next byte was sent XOR 0x20: '}' followed by 0x03 stands for 0x23, '#'. A
// '}' that ends the text has nothing to modify and is kept as it is.
std::vector<std::uint8_t> UndoEscapes(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '}' && i + 1 < text.size()) {
      out.push_back(static_cast<std::uint8_t>(text[++i] ^ 0x20));
    } else {
      out.push_back(static_cast<std::uint8_t>(text[i]));
    }
  }
  return out;
}

// '*' is escaped along with the framing characters because in a reply it would read as a
// run-length mark. It goes out as '}' and 0x0A. Escaping comes before RunLength, which works on
// the finished payload.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '#' || c == '$' || c == '}' || c == '*') {
      out += '}';
      out += static_cast<char>(c ^ 0x20);
    } else {
      out += c;
    }
  }
  return out;
}

// Runs of four or more written as c*N; N is never '#' or '$' and stays
// printable.
std::string RunLength(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t run = 1;
    // The limit of 98 leaves at most 97 repeats after the first character, and 97 + 29 is 126,
    // '~', the last printable ASCII character. A longer run continues as a new one in the next
    // round.
    while (i + run < text.size() && text[i + run] == text[i] && run < 98)
      ++run;
    if (run >= 4) {
      std::size_t extra = run - 1;
      // Six or seven repeats would be coded as 35 '#' or 36 '$', which delimit frames. Five
      // repeats are coded instead, as 34 '"', and the one or two characters left over go through
      // the loop again: a run of 8 becomes c*" followed by cc.
      if (extra + 29 == '#' || extra + 29 == '$')
        extra = 5;
      out += text[i];
      out += '*';
      out += static_cast<char>(extra + 29);
      i += extra + 1;
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

struct FlashBlock {
  std::uint64_t start, length, block;
};

// The flash regions of a memory map the test wrote (simple attribute order).
std::vector<FlashBlock> FlashRegions(const std::string& map) {
  std::vector<FlashBlock> out;
  std::size_t at = 0;
  // Each search starts at the type attribute just found, so start, length and the blocksize
  // property have to follow it in the text.
  while ((at = map.find("type=\"flash\"", at)) != std::string::npos) {
    auto attribute = [&](const char* name) {
      std::size_t p = map.find(name, at);
      // The extra 1 skips the opening quote after the equals sign; Number then stops at the
      // closing one.
      return Number(map.substr(p + std::strlen(name) + 1));
    };
    std::size_t property = map.find("\"blocksize\">", at);
    out.push_back({attribute("start="), attribute("length="), Number(map.substr(property + 12))});
    // Moving on to this region's property keeps the next search from finding the same type
    // attribute again.
    at = property;
  }
  return out;
}

}  // namespace

FakeGdbServer::FakeGdbServer(const std::filesystem::path& folder, Options options)
    : options_(std::move(options)), socket_(folder / "gdb.sock") {
  naksLeft_ = options_.nakFirst;
  garblesLeft_ = options_.garbleFirst;
  // bind fails on a path that already exists, so a socket file left in the folder has to go first.
  std::filesystem::remove(socket_);
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure was zeroed above and one byte is held back, so the path stays terminated.
  std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0) {
    throw std::runtime_error("cannot listen on " + socket_.string());
  }
  // The thread starts last, when the socket is listening and the counters are set. A client can
  // therefore connect as soon as the constructor returns, even before Run reaches accept4.
  thread_ = std::thread([this] { Run(); });
}

FakeGdbServer::~FakeGdbServer() {
  stop_ = true;
  // The thread polls listener_, so it has to finish before the descriptor is closed. It sees stop_
  // once its current poll ends, after 20 ms at the latest when nothing arrives.
  thread_.join();
  ::close(listener_);
  std::error_code ignored;
  std::filesystem::remove(socket_, ignored);
}

void FakeGdbServer::AddMemory(std::uint64_t address, std::vector<std::uint8_t> bytes) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  memory_[address] = std::move(bytes);
}

void FakeGdbServer::Poke(std::uint64_t address, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Passing false for flash keeps a test's own change out of unerasedWrites. The lock above may
  // already be held by this thread when a script calls in, which is why the mutex is recursive.
  Write(address, bytes, false);
}

std::vector<std::uint8_t> FakeGdbServer::Memory(std::uint64_t address, std::size_t size) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::uint8_t> out;
  // The result stays empty when the range does not lie wholly inside one block, so a comparison
  // with expected bytes fails instead of matching part of them.
  Read(address, size, out);
  return out;
}

void FakeGdbServer::SetScript(Script script) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  script_ = std::move(script);
}

FakeGdbServer::Log FakeGdbServer::Snapshot() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return log_;
}

// Works from the top bit down, starts with all ones and applies no final inversion. Empty input
// gives 0xFFFFFFFF.
std::uint32_t FakeGdbServer::Crc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint32_t>(data[i]) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// The range has to fit in a single block given to AddMemory; adjoining blocks are not joined. On
// failure out is left as it was.
bool FakeGdbServer::Read(std::uint64_t address, std::size_t size, std::vector<std::uint8_t>& out) {
  for (const auto& [base, bytes] : memory_) {
    if (address >= base && address + size <= base + bytes.size()) {
      out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(address - base),
                 bytes.begin() + static_cast<std::ptrdiff_t>(address - base + size));
      return true;
    }
  }
  return false;
}

// Writes the whole range or nothing, by the same single-block rule as Read. With flash set, a
// target area that is not all 0xFF is logged by its decimal address, but the new bytes still
// replace the old ones and the call succeeds.
bool FakeGdbServer::Write(std::uint64_t address, const std::vector<std::uint8_t>& data,
                          bool flash) {
  for (auto& [base, bytes] : memory_) {
    if (address >= base && address + data.size() <= base + bytes.size()) {
      auto at = bytes.begin() + static_cast<std::ptrdiff_t>(address - base);
      if (flash && !std::all_of(at, at + static_cast<std::ptrdiff_t>(data.size()),
                                [](std::uint8_t b) { return b == 0xFF; })) {
        log_.unerasedWrites.push_back(std::to_string(address));
      }
      std::copy(data.begin(), data.end(), at);
      return true;
    }
  }
  return false;
}

// The checksum covers the body after run-length coding, as that is what travels. "OK" sums to 0x4F
// + 0x4B = 0x9A and gives "$OK#9a"; garbled, it ends in 9b. Adding 1 modulo 256 can't give the
// right value by chance.
std::string FakeGdbServer::Frame(const std::string& payload, bool garble) const {
  std::string body = options_.runLength ? RunLength(payload) : payload;
  unsigned sum = 0;
  for (char c : body)
    sum += static_cast<unsigned char>(c);
  if (garble)
    sum += 1;
  char check[3];
  std::snprintf(check, sizeof check, "%02x", sum & 0xFF);
  return "$" + body + "#" + check;
}

bool FakeGdbServer::Send(int fd, const std::string& bytes) {
  auto put = [fd](std::string_view part) {
    while (!part.empty()) {
      // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
      // gone away into an error return instead of a SIGPIPE that would end the test program.
      ssize_t n = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      part.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };
  if (!options_.splitReplies || bytes.size() < 4)
    return put(bytes);
  // Three pieces with pauses: inside the payload, before '#', between the
  // checksum digits.
  std::string_view all = bytes;
  std::size_t hash = all.rfind('#');
  // For "$OK#9a" the cuts are 2, 3, 5 and 6, which sends "$O", "K", "#9" and "a". For the empty
  // reply "$#00" the '#' is at 1, and the min keeps the first cut from passing it, so the cuts
  // never run backwards.
  std::size_t cuts[] = {std::min<std::size_t>(2, hash), hash, hash + 2, all.size()};
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    if (!put(all.substr(from, cut - from)))
      return false;
    from = cut;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void FakeGdbServer::Run() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The short time-out lets the loop look at stop_ regularly while no client connects.
    if (::poll(&p, 1, 20) <= 0)
      continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    Serve(fd);
    ::close(fd);
  }
}

void FakeGdbServer::Serve(int fd) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++log_.connections;
    // Opens this connection's entry, which the interrupt branch below may set to true through
    // back().
    log_.interruptedFirst.push_back(false);
    noAckActive_ = false;
  }
  if (options_.stopOnConnect && !options_.silent)
    Send(fd, Frame("T02thread:01;", false));
  std::string packet;
  bool inPacket = false, sawAnything = false;
  int checkDigits = 0;
  std::string lastReply;  // the last frame, sent again on '-'
  std::string lastPayload;
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0)
      continue;
    char buffer[8192];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
      return;
    if (options_.silent)
      continue;
    for (ssize_t i = 0; i < n; ++i) {
      char c = buffer[i];
      if (!inPacket) {
        if (c == '$') {
          inPacket = true;
          packet.clear();
          checkDigits = 0;
        } else if (c == '\x03') {
          std::lock_guard<std::recursive_mutex> lock(mutex_);
          ++log_.interrupts;
          // The entry is set when 0x03 is the very first byte of the connection. Even a '+' before
          // it sets sawAnything and leaves the entry false.
          if (!sawAnything)
            log_.interruptedFirst.back() = true;
        } else if (c == '+') {
          std::lock_guard<std::recursive_mutex> lock(mutex_);
          ++log_.acks;
        } else if (c == '-') {
          {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            ++log_.naks;
          }
          bool garble = false;
          {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            // A resend uses up one garble just as a first send does, so garbleFirst = 3 spoils a
            // reply and its next two resends. After a scripted reply lastPayload is empty, and the
            // bytes are repeated unchanged.
            if (garblesLeft_ > 0 && !lastPayload.empty()) {
              --garblesLeft_;
              garble = true;
            }
          }
          if (!lastReply.empty() && !Send(fd, garble ? Frame(lastPayload, true) : lastReply))
            return;
        }
        sawAnything = true;
        continue;
      }
      packet += c;
      // '#' raises checkDigits to 1 and the two digits after it to 2 and 3, which completes the
      // packet. Until then bytes are just collected, so a packet may arrive over several reads.
      if (checkDigits > 0 || c == '#') {
        if (++checkDigits < 3)
          continue;
      } else {
        continue;
      }
      inPacket = false;
      // packet is "payload#hh"
      std::string payload = packet.substr(0, packet.size() - 3);
      unsigned sum = 0;
      for (char b : payload)
        sum += static_cast<unsigned char>(b);
      bool good =
          std::strtoul(packet.substr(packet.size() - 2).c_str(), nullptr, 16) == (sum & 0xFF);

      std::optional<Action> action;
      std::vector<std::string> replies;
      bool garble = false;
      {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The 4 stands for '$', '#' and the two checksum digits. Refused packets are measured too,
        // because this comes before the acknowledgement.
        log_.largestFrame = std::max(log_.largestFrame, payload.size() + 4);
        if (!noAckActive_) {
          // A refused packet is neither logged nor answered; the client has to send it again.
          // Packets with a bad checksum are refused without using up naksLeft_. In no-ack mode
          // this whole step is skipped.
          bool refuse = !good || naksLeft_ > 0;
          if (good && naksLeft_ > 0)
            --naksLeft_;
          if (refuse) {
            ::send(fd, "-", 1, MSG_NOSIGNAL);
            continue;
          }
          ::send(fd, "+", 1, MSG_NOSIGNAL);
        }
        log_.packets.push_back(payload);
        if (script_)
          action = script_(payload);
        if (!action)
          replies = Answer(payload);
        if (garblesLeft_ > 0) {
          --garblesLeft_;
          garble = true;
        }
      }
      if (action) {
        std::string bytes = action->raw ? action->bytes : Frame(action->bytes, false);
        if (!Send(fd, bytes) || action->close)
          return;
        lastReply = bytes;
        // With no payload to frame anew, a '-' after a scripted reply repeats lastReply exactly,
        // raw bytes included.
        lastPayload.clear();
        continue;
      }
      for (std::size_t r = 0; r < replies.size(); ++r) {
        bool last = r + 1 == replies.size();
        // The sound frame is stored even when a garbled one is sent, so a '-' fetches a correct
        // copy once the garbles are used up.
        lastReply = Frame(replies[r], false);
        lastPayload = replies[r];
        // Just the last of several replies may be garbled, because a '-' brings back the last
        // frame and no earlier one.
        if (!Send(fd, last && garble ? Frame(replies[r], true) : lastReply))
          return;
      }
      // The switch comes after the OK has gone out, so QStartNoAckMode itself is still
      // acknowledged. Packets after it are not.
      if (payload == "QStartNoAckMode" && options_.offersNoAck) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        noAckActive_ = true;
      }
    }
  }
}

// Replies that start with a one-letter code are appended to it: GCC 12 at -O3
// misreads `"m" + temporary` as an overlapping copy (-Wrestrict).
std::vector<std::string> FakeGdbServer::Answer(const std::string& packet) {
  // Serve calls this with the mutex held, so the log, memory and registers are used here without
  // locking. An empty reply means the packet is not supported, which is how the protocol lets a
  // client try something else.
  auto starts = [&](const char* prefix) { return packet.rfind(prefix, 0) == 0; };
  if (starts("qSupported")) {
    char size[32];
    std::snprintf(size, sizeof size, "PacketSize=%zx", options_.packetSize);
    std::string features = size;
    if (!options_.memoryMap.empty())
      features += ";qXfer:memory-map:read+";
    if (!options_.features.empty())
      features += ";qXfer:features:read+";
    if (options_.offersNoAck)
      features += ";QStartNoAckMode+";
    return {features};
  }
  if (packet == "QStartNoAckMode")
    return {options_.offersNoAck ? "OK" : ""};
  if (starts("qXfer:")) {
    // qXfer:object:read:annex:offset,length
    std::size_t c1 = packet.find(':', 6), c2 = packet.find(':', c1 + 1),
                c3 = packet.find(':', c2 + 1), comma = packet.find(',', c3);
    // In "qXfer:features:read:target.xml:0,1fb" the colons c1, c2 and c3 are at 14, 19 and 30 and
    // the comma at 32. That gives object "features", annex "target.xml", offset 0 and length
    // 0x1fb.
    std::string object = packet.substr(6, c1 - 6);
    std::string annex = packet.substr(c2 + 1, c3 - c2 - 1);
    std::uint64_t offset = Number(packet.substr(c3 + 1, comma - c3 - 1));
    std::uint64_t length = Number(packet.substr(comma + 1));
    const std::string* text = nullptr;
    if (object == "memory-map" && !options_.memoryMap.empty()) {
      text = &options_.memoryMap;
    } else if (object == "features" && !options_.features.empty()) {
      // An unknown annex of an offered object is an error, E00, while an object that is not
      // offered gets the empty reply.
      auto it = options_.features.find(annex);
      if (it == options_.features.end())
        return {"E00"};
      text = &it->second;
    }
    if (text == nullptr)
      return {""};
    if (offset >= text->size())
      return {"l"};
    std::string part = text->substr(offset, length);
    // 'l' marks the piece that reaches the end of the text, 'm' one with more to come. Offset and
    // length count characters before escaping.
    std::string reply(1, offset + part.size() >= text->size() ? 'l' : 'm');
    reply += Escape(part);
    return {reply};
  }
  if (starts("m")) {
    std::size_t comma = packet.find(',');
    std::uint64_t address = Number(packet.substr(1, comma - 1));
    std::size_t length = Number(packet.substr(comma + 1));
    // Each byte takes two hex digits, so a packetSize of 0x400 allows 0x200 bytes in one read.
    if (length > options_.packetSize / 2)
      return {"E22"};
    std::vector<std::uint8_t> bytes;
    return {Read(address, length, bytes) ? ToHex(bytes) : "E14"};
  }
  if (starts("M") || starts("X")) {
    if (starts("X") && !options_.binaryWrites)
      return {""};
    std::size_t comma = packet.find(','), colon = packet.find(':');
    std::uint64_t address = Number(packet.substr(1, comma - 1));
    std::size_t length = Number(packet.substr(comma + 1, colon - comma - 1));
    std::string data = packet.substr(colon + 1);
    std::optional<std::vector<std::uint8_t>> bytes =
        starts("X") ? std::optional(UndoEscapes(data)) : FromHex(data);
    if (!bytes || bytes->size() != length)
      return {"E03"};
    // A zero-length write succeeds without looking at the address, so a client can probe for 'X'
    // without changing memory.
    return {length == 0 || Write(address, *bytes, false) ? "OK" : "E14"};
  }
  if (starts("vFlashErase:")) {
    std::size_t comma = packet.find(',');
    std::uint64_t address = Number(packet.substr(12, comma - 12));
    std::uint64_t length = Number(packet.substr(comma + 1));
    // Logged before the checks, so a refused erase shows up as well.
    log_.erases.push_back({address, length});
    for (const FlashBlock& r : FlashRegions(options_.memoryMap)) {
      // The erase must lie in one region and cover whole blocks counted from that region's start.
      // With a block of 0x8000 at 0x08004000, a length of 0x8000 passes and 0x1000 gets E01.
      if (address >= r.start && address + length <= r.start + r.length &&
          (address - r.start) % r.block == 0 && length % r.block == 0) {
        Write(address, std::vector<std::uint8_t>(length, 0xFF), false);
        return {"OK"};
      }
    }
    return {"E01"};
  }
  if (starts("vFlashWrite:")) {
    std::size_t colon = packet.find(':', 12);
    std::uint64_t address = Number(packet.substr(12, colon - 12));
    // The flash flag makes Write log targets that were not erased first; the client still gets OK
    // for them.
    return {Write(address, UndoEscapes(packet.substr(colon + 1)), true) ? "OK" : "E.memtype"};
  }
  if (packet == "vFlashDone")
    return {"OK"};
  if (starts("qCRC:")) {
    if (!options_.offersCrc)
      return {""};
    std::size_t comma = packet.find(',');
    std::uint64_t address = Number(packet.substr(5, comma - 5));
    std::size_t length = Number(packet.substr(comma + 1));
    std::vector<std::uint8_t> bytes;
    if (!Read(address, length, bytes))
      return {"E01"};
    char crc[16];
    std::snprintf(crc, sizeof crc, "C%08x", Crc(bytes.data(), bytes.size()));
    return {crc};
  }
  if (starts("qRcmd,")) {
    std::optional<std::vector<std::uint8_t>> text = FromHex(packet.substr(6));
    std::string command = text ? std::string(text->begin(), text->end()) : "";
    log_.monitor.push_back(command);
    std::string output = "done: " + command + "\n";
    // Console output travels as 'O' plus hex in a packet of its own, and the closing OK follows as
    // a second reply.
    std::string console(1, 'O');
    console += ToHex(std::vector<std::uint8_t>(output.begin(), output.end()));
    return {console, "OK"};
  }
  if (packet == "vAttach;1")
    return {"T05"};
  if (starts("P")) {
    // Without a target description 'P' counts as unsupported, which leaves a client 'g' and 'G'
    // for setting registers.
    if (options_.features.empty())
      return {""};
    std::size_t equals = packet.find('=');
    std::optional<std::vector<std::uint8_t>> value = FromHex(packet.substr(equals + 1));
    if (!value || value->size() < 4)
      return {"E01"};
    std::uint32_t v = 0;
    // The value comes as hex in target byte order, low byte first, so it is built from byte 3
    // down: 00 20 00 20 becomes 0x20002000.
    for (int i = 3; i >= 0; --i)
      v = v << 8 | (*value)[static_cast<std::size_t>(i)];
    log_.registersSet[static_cast<std::uint32_t>(Number(packet.substr(1, equals - 1)))] = v;
    return {"OK"};
  }
  if (packet == "g") {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t r : registers_) {
      for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(r >> (8 * i)));
    }
    return {ToHex(bytes)};
  }
  if (starts("G")) {
    std::optional<std::vector<std::uint8_t>> bytes = FromHex(packet.substr(1));
    if (!bytes || bytes->size() != registers_.size() * 4)
      return {"E01"};
    for (std::size_t r = 0; r < registers_.size(); ++r) {
      std::uint32_t v = 0;
      for (int i = 3; i >= 0; --i)
        v = v << 8 | (*bytes)[r * 4 + static_cast<std::size_t>(i)];
      // 'G' carries all registers, so just those that differ from the current values are logged.
      // That shows what the client meant to change after reading them with 'g'.
      if (v != registers_[r])
        log_.registersSet[static_cast<std::uint32_t>(r)] = v;
      registers_[r] = v;
    }
    return {"OK"};
  }
  if (packet == "?")
    return {"S05"};
  if (packet == "D")
    return {"OK"};
  return {""};
}

}  // namespace vantictest
