/*
 * Turns an address text into an open, non-blocking descriptor and moves raw bytes over it under a
 * deadline. ParseAddress sorts the text into one of three forms, and Channel::Open hands it to the
 * matching opener, which returns a descriptor, or -1 with the reason in status. The Channel then
 * owns the descriptor and closes it. Write and Read try the system call first and wait in poll
 * only when it would block. The deadline is an absolute time, so partial transfers and retries
 * within a call share it instead of starting it anew.
 */
#include "RspChannel.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantic::gdb {

namespace {

// A negative time-out would make poll wait forever, so a deadline already past becomes 0, a check
// without waiting. The cap of 3600000 ms, one hour, keeps the cast to int in range.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0)
    return 0;
  return left.count() > 3600000 ? 3600000 : static_cast<int>(left.count());
}

// Waits for `events` on fd; false at the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline, short& revents) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (n > 0) {
      revents = p.revents;
      return true;
    }
    if (n == 0)
      return false;
    // A signal only restarts the wait, with the time left computed afresh. When poll itself fails,
    // POLLERR is reported as readiness, so the caller goes on to its own system call instead of
    // taking the failure for a time-out.
    if (errno != EINTR) {
      revents = POLLERR;
      return true;
    }
  }
}

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// Refused, absent or unplugged: nobody is there to answer.
Failure ConnectFailure(int err) {
  return err == ETIMEDOUT ? Failure::TimedOut : Failure::Unreachable;
}

// Takes over fd: it comes back connected, or it is closed here and -1 returned, so callers must
// not close it after a failure.
int ConnectSocket(int fd, const sockaddr* address, socklen_t size, Clock::time_point deadline,
                  Status& status, const std::string& name) {
  if (::connect(fd, address, size) == 0)
    return fd;
  int err = errno;
  // A non-blocking connect usually reports EINPROGRESS, and one interrupted by a signal goes on in
  // the background. Either way the socket turns writable when the attempt ends.
  if (err == EINPROGRESS || err == EAGAIN || err == EINTR) {
    short revents = 0;
    if (!WaitFor(fd, POLLOUT, deadline, revents)) {
      status = Status::Fail(Failure::TimedOut, name + ": no connection before the time-out");
      ::close(fd);
      return -1;
    }
    socklen_t length = sizeof err;
    // Writable tells only that the attempt is over. SO_ERROR tells how: 0 for connected, else the
    // errno of the failure.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0)
      err = errno;
    if (err == 0)
      return fd;
  }
  status = Status::Fail(ConnectFailure(err), name + ": " + ErrnoText(err));
  ::close(fd);
  return -1;
}

int OpenTcp(const Address& a, Clock::time_point deadline, Status& status) {
  const std::string name = a.host + ":" + a.port;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (int err = ::getaddrinfo(a.host.c_str(), a.port.c_str(), &hints, &list); err != 0) {
    status = Status::Fail(Failure::Unreachable, name + ": " + ::gai_strerror(err));
    return -1;
  }
  int fd = -1;
  // A name may resolve to several addresses, which are tried in order until one connects. They
  // share one deadline, and each failure overwrites status, so when none connects the last reason
  // stands.
  for (addrinfo* ai = list; ai != nullptr && fd < 0; ai = ai->ai_next) {
    int s =
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (s < 0) {
      status = Status::Fail(Failure::Unreachable, name + ": " + ErrnoText(errno));
      continue;
    }
    // Packets are small and each waits for its answer: no batching.
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd = ConnectSocket(s, ai->ai_addr, ai->ai_addrlen, deadline, status, name);
  }
  ::freeaddrinfo(list);
  return fd;
}

int OpenUnix(const Address& a, Clock::time_point deadline, Status& status) {
  const std::string name = "unix:" + a.path;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit too, so a path of exactly sizeof sun_path characters is already
  // too long.
  if (a.path.size() >= sizeof address.sun_path) {
    status = Status::Fail(Failure::Unreachable, name + ": the path is too long for a socket");
    return -1;
  }
  std::memcpy(address.sun_path, a.path.c_str(), a.path.size() + 1);
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) {
    status = Status::Fail(Failure::Unreachable, name + ": " + ErrnoText(errno));
    return -1;
  }
  // A Unix socket whose backlog is full refuses with EAGAIN instead of
  // connecting later, so the attempt is repeated until the deadline.
  for (;;) {
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      return s;
    int err = errno;
    if (err == EINTR)
      continue;
    if (err != EAGAIN) {
      status = Status::Fail(ConnectFailure(err), name + ": " + ErrnoText(err));
      break;
    }
    // The clock is read after an attempt, so even a deadline already past allows one try.
    if (Clock::now() >= deadline) {
      status = Status::Fail(Failure::TimedOut, name + ": no connection before the time-out");
      break;
    }
    ::usleep(10000);
  }
  ::close(s);
  return -1;
}

int OpenSerial(const Address& a, Status& status) {
  // O_NOCTTY keeps the device from becoming the process's controlling terminal. O_NONBLOCK keeps
  // open from waiting for a carrier signal.
  int fd = ::open(a.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    status = Status::Fail(Failure::Unreachable, a.path + ": " + ErrnoText(errno));
    return -1;
  }
  termios tio{};
  // This fails for whatever is not a terminal, which turns away a regular file named by mistake.
  if (::tcgetattr(fd, &tio) != 0) {
    status = Status::Fail(Failure::Unreachable, a.path + ": not a serial device");
    ::close(fd);
    return -1;
  }
  // Raw bytes both ways: no echo, no line editing, no translation, and no
  // flow control, which would swallow the protocol's 0x11 and 0x13 bytes.
  ::cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  // CLOCAL ignores the modem lines, so a device that raises no carrier still works; CREAD enables
  // the receiver.
  tio.c_cflag |= CLOCAL | CREAD;
  // With both at 0 a read of an idle line returns at once with nothing, and Channel::Read does its
  // waiting in poll.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, B115200);
  ::cfsetospeed(&tio, B115200);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    status = Status::Fail(Failure::Unreachable, a.path + ": " + ErrnoText(errno));
    ::close(fd);
    return -1;
  }
  ::tcflush(fd, TCIOFLUSH);
  return fd;
}

}  // namespace

// The path forms are tested first because a path may itself hold colons: "/dev/x:1" is a serial
// device, not a host and port.
std::optional<Address> ParseAddress(std::string_view text) {
  Address a;
  if (text.starts_with("unix:")) {
    a.kind = Address::Kind::Unix;
    a.path = std::string(text.substr(5));
    return a.path.empty() ? std::nullopt : std::optional(a);
  }
  if (text.starts_with("/")) {
    a.kind = Address::Kind::Serial;
    a.path = std::string(text);
    return a;
  }
  // Splitting at the last colon turns "[::1]:3333" into host "[::1]" and port "3333".
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
    return std::nullopt;
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']')
      return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;  // a bare IPv6 address is ambiguous; write [addr]:port
  }
  // Five digits keep value below 100000, so the sum cannot overflow before the range check.
  // Leading zeros count: "03333" passes, "003333" does not.
  if (port.size() > 5)
    return std::nullopt;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535)
    return std::nullopt;
  a.kind = Address::Kind::Tcp;
  a.host = std::string(host);
  a.port = std::string(port);
  return a;
}

std::unique_ptr<Channel> Channel::Open(const Address& address, Clock::time_point deadline,
                                       Status& status) {
  status = {};
  int fd = -1;
  switch (address.kind) {
    case Address::Kind::Tcp:
      fd = OpenTcp(address, deadline, status);
      break;
    case Address::Kind::Unix:
      fd = OpenUnix(address, deadline, status);
      break;
    case Address::Kind::Serial:
      fd = OpenSerial(address, status);
      break;
  }
  if (fd < 0)
    return nullptr;
  return std::unique_ptr<Channel>(new Channel(fd, address.kind != Address::Kind::Serial));
}

Channel::~Channel() {
  ::close(fd_);
}

// Sends all the bytes or fails; after a failure, a leading part may already have gone out.
Status Channel::Write(std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE result instead of a SIGPIPE, which would by
    // default end the process. send works on sockets only, so a serial device takes write.
    ssize_t n = socket_ ? ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                        : ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // A call that wrote 0 bytes has not set errno, so it is treated as one that would block.
    int err = n < 0 ? errno : EAGAIN;
    if (err == EINTR)
      continue;
    if (err != EAGAIN && err != EWOULDBLOCK) {
      return Status::Fail(
          err == EPIPE || err == ECONNRESET || err == EIO ? Failure::Closed : Failure::Unreachable,
          "sending: " + ErrnoText(err));
    }
    short revents = 0;
    if (!WaitFor(fd_, POLLOUT, deadline, revents))
      return Status::Fail(Failure::TimedOut, "the server takes nothing more");
  }
  return {};
}

// Returns after the first successful read, with at most 65536 bytes, which may hold part of a
// packet or several.
Status Channel::Read(std::string& out, Clock::time_point deadline) {
  bool ready = false;  // poll said there is something to read
  for (;;) {
    char buffer[65536];
    ssize_t n =
        socket_ ? ::recv(fd_, buffer, sizeof buffer, 0) : ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      return {};
    }
    // A serial device reads nothing when idle, and nothing after a hang-up.
    if (n == 0 && (socket_ || ready))
      return Status::Fail(Failure::Closed,
                          socket_ ? "the server closed the connection" : "the device hung up");
    int err = n < 0 ? errno : EAGAIN;
    if (err == EINTR)
      continue;
    if (err != EAGAIN && err != EWOULDBLOCK)
      return Status::Fail(Failure::Closed, "receiving: " + ErrnoText(err));
    short revents = 0;
    if (!WaitFor(fd_, POLLIN, deadline, revents))
      return Status::Fail(Failure::TimedOut, "no answer before the time-out");
    // From here on a serial read of 0 bytes means a hang-up, since the device was reported ready
    // and yet gave nothing.
    ready = true;
  }
}

}  // namespace vantic::gdb
