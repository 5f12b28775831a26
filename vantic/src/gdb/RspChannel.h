// The byte stream to a GDB server, named the way gdb.address names it:
//   HOST:PORT (TCP; [v6 address]:PORT), unix:PATH (a Unix socket), or the
//   path of a serial device (/dev/ttyACM0), opened raw without flow control.
// Every wait is bounded by a deadline; nothing here blocks past it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantic::gdb {

using Clock = std::chrono::steady_clock;

// What went wrong talking to a server, in the terms the backend maps to
// result codes.
enum class Failure {
  None,
  Unreachable,  // refused, no such socket or device, not a serial device
  TimedOut,     // nothing came before the deadline
  Closed,       // the server closed the connection
  ErrorReply,   // the server answered with an error ("E NN")
  Unsupported,  // the server answered empty to something we need
  Garbled,      // replies that break the protocol
};

struct Status {
  Failure failure = Failure::None;
  std::string detail;  // for the diagnostic line
  bool Ok() const { return failure == Failure::None; }
  static Status Fail(Failure f, std::string detail) { return {f, std::move(detail)}; }
};

struct Address {
  enum class Kind { Tcp, Unix, Serial };
  Kind kind = Kind::Tcp;
  std::string host;  // Tcp
  std::string port;  // Tcp
  std::string path;  // Unix, Serial
};

// nullopt for text that is none of the three forms.
std::optional<Address> ParseAddress(std::string_view text);

class Channel {
 public:
  // Connects, waiting until `deadline` at most.
  static std::unique_ptr<Channel> Open(const Address& address, Clock::time_point deadline,
                                       Status& status);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  Status Write(std::string_view bytes, Clock::time_point deadline);
  // Appends what has arrived, waiting for at least one byte until `deadline`.
  Status Read(std::string& out, Clock::time_point deadline);

 private:
  Channel(int fd, bool socket) : fd_(fd), socket_(socket) {}
  int fd_;
  bool socket_;
};

}  // namespace vantic::gdb
