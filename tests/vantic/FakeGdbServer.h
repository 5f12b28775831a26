// A small GDB server for the adapter library's tests: a thread that serves
// one connection at a time on a Unix socket in a scratch folder, answers
// from a memory model of its own, and can be told to misbehave. Its packet
// handling is written apart from the library's, so the two check each
// other.
//
// Besides the answers it keeps a log: every packet received in order, the
// interrupts, the largest packet and the acknowledgements it got, so tests
// can check what the client sent as well as what it concluded.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantictest {

class FakeGdbServer {
 public:
  struct Options {
    std::size_t packetSize = 0x400;
    bool offersNoAck = false;
    bool offersCrc = false;
    bool binaryWrites = true;                     // answers 'X'
    std::string memoryMap;                        // offered when not empty
    std::map<std::string, std::string> features;  // annex -> XML; offered when not empty
    bool runLength = false;                       // shortens runs in replies
    bool splitReplies = false;                    // replies a byte at a time
    bool stopOnConnect = false;  // says "T02" unasked on each connection, as QEMU does
    int nakFirst = 0;            // refuses the first packets with '-'
    int garbleFirst = 0;         // sends that many replies (or resends) with a wrong checksum
    bool silent = false;         // accepts and never answers
  };

  // What a script answers instead of the model.
  struct Action {
    std::string bytes;   // a payload, framed unless raw
    bool raw = false;    // sent as given
    bool close = false;  // the connection is closed after the bytes
  };
  using Script = std::function<std::optional<Action>(const std::string& packet)>;

  FakeGdbServer(const std::filesystem::path& folder, Options options);
  ~FakeGdbServer();
  FakeGdbServer(const FakeGdbServer&) = delete;
  FakeGdbServer& operator=(const FakeGdbServer&) = delete;

  // "unix:PATH" for gdb.address.
  std::string Address() const { return "unix:" + socket_.string(); }

  // Memory the model holds: reads and writes outside it answer E14.
  void AddMemory(std::uint64_t address, std::vector<std::uint8_t> bytes);
  // Changes bytes of that memory; a script may call it.
  void Poke(std::uint64_t address, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> Memory(std::uint64_t address, std::size_t size);
  // Consulted first for every packet; the model answers when it gives nothing.
  void SetScript(Script script);

  struct Log {
    std::vector<std::string> packets;    // payloads, escapes undone where binary
    std::vector<bool> interruptedFirst;  // per connection: 0x03 before any packet
    int connections = 0;
    int interrupts = 0;            // 0x03 received
    std::size_t largestFrame = 0;  // '$' to the checksum
    int acks = 0;
    int naks = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> erases;
    std::vector<std::string> monitor;                     // qRcmd commands
    std::map<std::uint32_t, std::uint32_t> registersSet;  // by number ('P') or index ('G')
    std::vector<std::string> unerasedWrites;              // vFlashWrite over bytes not erased
  };
  Log Snapshot();

  // The CRC qCRC answers, computed bit by bit.
  static std::uint32_t Crc(const std::uint8_t* data, std::size_t size);

 private:
  void Run();
  void Serve(int fd);
  // The model's answers to one packet (console output first, for qRcmd).
  std::vector<std::string> Answer(const std::string& packet);
  bool Read(std::uint64_t address, std::size_t size, std::vector<std::uint8_t>& out);
  bool Write(std::uint64_t address, const std::vector<std::uint8_t>& bytes, bool flash);
  std::string Frame(const std::string& payload, bool garble) const;
  bool Send(int fd, const std::string& bytes);

  Options options_;
  std::filesystem::path socket_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::recursive_mutex mutex_;  // guards what follows; a script runs under it
  std::map<std::uint64_t, std::vector<std::uint8_t>> memory_;
  std::vector<std::uint32_t> registers_ = std::vector<std::uint32_t>(17, 0);
  Script script_;
  Log log_;
  bool noAckActive_ = false;
  int naksLeft_ = 0;
  int garblesLeft_ = 0;
  std::thread thread_;
};

}  // namespace vantictest
