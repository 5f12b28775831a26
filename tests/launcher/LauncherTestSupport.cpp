/*
 * Provides what the launcher tests need around them: child processes, zip archives, signing keys,
 * certificates and a local web server. Publisher and MakeCertificates build on Run, calling
 * minisign and openssl in a folder and throwing when a command fails. Zip items pass through
 * WriteZip into bytes, which the little-endian helpers can then patch at known offsets. TlsServer
 * answers on its own thread, one connection after another, and shares its routes with the test
 * under a mutex.
 */
#include "LauncherTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <minizip/zip.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace thtest {

// A child that cannot enter cwd exits with 126, and one whose program cannot be executed with 127.
// A failed pipe, fork or wait gives -1, and so does a child ended by a signal.
int Run(const std::vector<std::string>& args, const std::filesystem::path& cwd,
        std::string* output) {
  int out[2];
  if (::pipe(out) != 0)
    return -1;
  std::vector<char*> argv;
  // execvp takes pointers to non-const characters, so argv points into this copy, which must stay
  // unchanged until the fork; a null pointer ends the list.
  std::vector<std::string> copy = args;
  for (std::string& a : copy)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    // With /dev/null as its input, a command that asks a question reads end of file instead of
    // waiting at the terminal.
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
      ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The pipe is read to its end before waitpid: a child that fills the pipe would otherwise block
  // on its write while the parent waits for its exit.
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, got);
  ::close(out[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) < 0)
    return -1;
  if (output)
    *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> ListTree(const std::filesystem::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code, a root that cannot be opened gives the end iterator, so a missing folder
  // lists as empty instead of throwing.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string name = it->path().lexically_relative(root).generic_string();
    // is_directory follows links, so the second test keeps a link to a folder from being listed
    // with a slash.
    if (it->is_directory() && !it->is_symlink())
      name += "/";
    names.push_back(name);
  }
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

ZipItem UnixFile(const std::string& name, const std::string& data, unsigned mode) {
  ZipItem item;
  item.name = name;
  item.data = data;
  // The Unix mode fills the upper 16 bits: 0100644 is 0x81A4, which gives 0x81A40000.
  item.external = static_cast<unsigned long>(mode) << 16;
  return item;
}

// The name is used as given, so the caller writes the trailing slash that marks a folder in a zip.
ZipItem UnixFolder(const std::string& name) {
  ZipItem item;
  item.name = name;
  // The upper half is the Unix mode of a folder and 0x10 is the DOS directory bit, so either
  // reading says folder.
  item.external = (0040755ul << 16) | 0x10;
  item.method = 0;
  return item;
}

ZipItem DosFile(const std::string& name, const std::string& data, unsigned attributes) {
  ZipItem item;
  item.name = name;
  item.data = data;
  // Host 0 means the external field holds plain DOS attributes and carries no Unix mode.
  item.host = 0;
  item.external = attributes;
  return item;
}

ZipItem DosFolder(const std::string& name) {
  ZipItem item = DosFile(name, "", 0x10);
  item.method = 0;
  return item;
}

std::string Deflate(const std::string& data) {
  z_stream s{};
  // Negative window bits give a bare deflate stream without zlib header or checksum, the form a
  // zip entry holds.
  deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound covers the worst case, so a single Z_FINISH call can complete the stream;
  // total_out then trims the string.
  std::string out(deflateBound(&s, data.size()) + 16, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

void WriteZip(const std::filesystem::path& file, const std::vector<ZipItem>& items) {
  zipFile zf = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  if (!zf)
    throw std::runtime_error("cannot create " + file.string());
  for (const ZipItem& item : items) {
    zip_fileinfo info{};
    // Months count from 0 here, so 5 is June; a fixed time keeps the headers the same from run to
    // run.
    info.tmz_date = {0, 0, 12, 15, 5, 2021};  // 2021-06-15 12:00:00
    info.external_fa = item.external;
    int level = item.method == 0 ? 0 : Z_DEFAULT_COMPRESSION;
    // The version field has the host in its high byte and 20, for zip 2.0, in its low byte: host 3
    // gives 788. With the raw flag, the data is stored as passed and not compressed again.
    int r = zipOpenNewFileInZip4_64(zf, item.name.c_str(), &info,
                                    item.localExtra.empty() ? nullptr : item.localExtra.data(),
                                    static_cast<uInt>(item.localExtra.size()), nullptr, 0, nullptr,
                                    item.method, level, item.raw ? 1 : 0, -MAX_WBITS, 8,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, (item.host << 8) | 20, 0, 0);
    if (r != ZIP_OK)
      throw std::runtime_error("cannot add " + item.name);
    if (!item.data.empty()) {
      zipWriteInFileInZip(zf, item.data.data(), static_cast<unsigned>(item.data.size()));
    }
    // The library never sees the uncompressed bytes of a raw entry, so size and checksum go in as
    // the item declares them, even when they do not match the data.
    if (item.raw) {
      zipCloseFileInZipRaw64(zf, item.declaredSize, item.crc);
    } else {
      zipCloseFileInZip(zf);
    }
  }
  zipClose(zf, nullptr);
}

std::string ZipBytes(const std::vector<ZipItem>& items) {
  char name[] = "/tmp/thtest-zip-XXXXXX";
  // mkstemp picks a unique name; its empty file is removed so that WriteZip creates the archive
  // anew under that name.
  const int fd = ::mkstemp(name);
  if (fd < 0)
    throw std::runtime_error("cannot make a scratch file");
  ::close(fd);
  ::unlink(name);
  WriteZip(name, items);
  std::string bytes = ReadFile(name);
  ::unlink(name);
  return bytes;
}

// Puts the lowest byte first and drops bits beyond width: Le(0x0102, 2) is the bytes 02 01, and
// Le(0x10005, 2) keeps just 5. The width may be at most 8.
std::string Le(std::uint64_t value, int width) {
  std::string out(static_cast<std::size_t>(width), '\0');
  for (int i = 0; i < width; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return out;
}

std::uint64_t ReadLe(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  // Goes from the highest byte down; the unsigned cast keeps a byte of 0x80 or more from being
  // extended with its sign. The caller makes sure the field lies inside bytes.
  for (int i = width; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

std::size_t CentralRecordAt(const std::string& bytes, std::size_t index) {
  // An end record without a comment has 22 bytes, with the directory's offset at byte 16, hence 6
  // bytes before the end.
  std::size_t at = ReadLe(bytes, bytes.size() - 6, 4);
  // A central record is 46 fixed bytes plus name, extra field and comment, whose lengths stand at
  // 28, 30 and 32. A 12-character name alone makes 58 bytes. The index is not checked against the
  // record count.
  for (std::size_t k = 0; k < index; ++k)
    at += 46 + ReadLe(bytes, at + 28, 2) + ReadLe(bytes, at + 30, 2) + ReadLe(bytes, at + 32, 2);
  return at;
}

// field counts from the start of the record, so 24 with width 4 reaches the uncompressed size. The
// length of bytes stays the same, so the other offsets remain right.
void PatchCentral(std::string& bytes, std::size_t index, std::size_t field, std::uint64_t value,
                  int width) {
  bytes.replace(CentralRecordAt(bytes, index) + field, static_cast<std::size_t>(width),
                Le(value, width));
}

// Writes 22 bytes, with the count given twice: for this disk and in total. A value too large for
// its field keeps its low bytes.
std::string EndRecord(std::uint64_t count, std::uint64_t size, std::uint64_t offset) {
  return "PK\x05\x06" + Le(0, 2) + Le(0, 2) + Le(count, 2) + Le(count, 2) + Le(size, 4) +
         Le(offset, 4) + Le(0, 2);
}

std::string ZerosNamedManyTimes(int copies) {
  const std::string one = thtest::ZipBytes({UnixFile("Top/z000.bin", std::string(1 << 20, '\0'))});
  const std::size_t central = CentralRecordAt(one, 0);
  // What lies between the directory's start and the 22-byte end record is the single central
  // record.
  const std::string record = one.substr(central, one.size() - 22 - central);
  std::string directory;
  for (int k = 0; k < copies; ++k) {
    std::string copy = record;
    // Three decimal digits, so 7 gives 007 and 123 gives 123; from 1000 copies on, names repeat.
    const std::string digits = {static_cast<char>('0' + k / 100 % 10),
                                static_cast<char>('0' + k / 10 % 10),
                                static_cast<char>('0' + k % 10)};
    // The name follows the 46 fixed bytes, and its digits follow the five characters "Top/z".
    // Nothing else changes, so each copy still points to the one local entry.
    copy.replace(46 + 5, 3, digits);
    directory += copy;
  }
  return one.substr(0, central) + directory +
         EndRecord(static_cast<std::uint64_t>(copies), directory.size(), central);
}

Publisher::Publisher() {
  // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
  char name[] = "/tmp/thtest-keys-XXXXXX";
  if (::mkdtemp(name) == nullptr)
    throw std::runtime_error("cannot make a scratch folder");
  dir_ = name;
  if (Run({"minisign", "-G", "-p", "pub", "-s", "sec", "-W"}, dir_) != 0)
    throw std::runtime_error("minisign -G failed");
}

Publisher::~Publisher() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string Publisher::PublicKeyLine() const {
  const std::string file = ReadFile(dir_ / "pub");
  // Skips the comment line above the key; without a newline, npos + 1 wraps to 0 and the whole
  // text is kept.
  std::string line = file.substr(file.find('\n') + 1);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  return line;
}

std::filesystem::path Publisher::PublicKeyFile() const {
  return dir_ / "pub";
}

std::string Publisher::Sign(const std::string& data, const std::string& comment) const {
  // Each call uses the same file name, so calls on one Publisher must not overlap.
  const std::filesystem::path file = dir_ / "signed";
  WriteFile(file, data);
  std::vector<std::string> args = {"minisign", "-S", "-s", "sec", "-m", "signed"};
  if (!comment.empty()) {
    args.push_back("-t");
    args.push_back(comment);
  }
  std::string output;
  if (Run(args, dir_, &output) != 0)
    throw std::runtime_error("minisign -S failed: " + output);
  std::string signature = ReadFile(dir_ / "signed.minisig");
  // Removing the signature file keeps a later call from reading this one's result.
  std::filesystem::remove(dir_ / "signed.minisig");
  return signature;
}

TestCertificates MakeCertificates(const std::filesystem::path& folder) {
  TestCertificates c{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
  // Clients match an IP address against subjectAltName, not the common name, so the server
  // certificate needs this extension.
  WriteFile(folder / "ext.cnf", "subjectAltName=IP:127.0.0.1\n");
  const std::string ec = "ec:" + (folder / "params.pem").string();
  // The order matters: the parameters serve both keys, and the last step needs the CA and the
  // server's request. Paths are relative because each step runs in folder.
  std::vector<std::vector<std::string>> steps = {
      {"openssl", "ecparam", "-name", "prime256v1", "-out", "params.pem"},
      {"openssl", "req", "-x509", "-newkey", ec, "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
       "-days", "2", "-subj", "/CN=ToolHarbor Test CA"},
      {"openssl", "req", "-newkey", ec, "-nodes", "-keyout", "server.key", "-out", "server.csr",
       "-subj", "/CN=127.0.0.1"},
      {"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
       "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"},
  };
  for (const auto& step : steps) {
    std::string output;
    if (Run(step, folder, &output) != 0)
      throw std::runtime_error("openssl failed: " + output);
  }
  return c;
}

TlsServer::TlsServer(const std::filesystem::path& cert, const std::filesystem::path& key) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1) {
    // SSL_CTX_free accepts null, so this branch also serves a context that was never made.
    SSL_CTX_free(ctx);
    throw std::runtime_error("cannot load the server certificate");
  }
  // A non-null ctx_ is what makes Handle and Url use TLS; the constructor without a certificate
  // leaves it null.
  ctx_ = ctx;
  Listen();
}

TlsServer::TlsServer() {
  Listen();
}

void TlsServer::Listen() {
  // A client that stops reading (a failed write, a size cap) must not end
  // the test process through the server's next write.
  ::signal(SIGPIPE, SIG_IGN);
  // Close-on-exec keeps programs started by Run from inheriting the socket and holding it open.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 8) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // The thread starts last, because Loop uses the listener at once.
  thread_ = std::thread([this] { Loop(); });
}

TlsServer::~TlsServer() {
  // The flag must be set before the join, or Loop would not end; socket and context are released
  // after it, since the thread uses both.
  stop_ = true;
  thread_.join();
  ::close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string TlsServer::Url(const std::string& path) const {
  return (ctx_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

// May be called while the server runs; a second response for a path replaces the first.
void TlsServer::Route(const std::string& path, Response response) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(response);
}

std::string TlsServer::Routed(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = routes_.find(path);
  // An unknown path gives an empty string, the same as a route with an empty body.
  return it == routes_.end() ? std::string() : it->second.body;
}

void TlsServer::Loop() {
  // A client that gives up mid-body (a full disk, a size cap) closes its end
  // while we still write: that write must fail with EPIPE on this thread, not
  // end the test program with SIGPIPE.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (!stop_) {
    // The 50 ms limit brings an idle loop back to check stop_.
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0)
      continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    // Connections are served one by one, so a client that stalls a read or write for five seconds
    // gives up its turn.
    timeval timeout{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Handle(client);
    ::close(client);
  }
}

void TlsServer::Handle(int client) {
  SSL* ssl = nullptr;
  if (ctx_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, client);
    // A client that rejects the certificate ends here. The error queue belongs to the thread and
    // is cleared so that old errors do not affect the next connection.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ERR_clear_error();
      return;
    }
  }
  auto receive = [&](char* buffer, int size) {
    return ssl ? SSL_read(ssl, buffer, size) : static_cast<int>(::read(client, buffer, size));
  };
  auto send = [&](const std::string& bytes) {
    std::size_t sent = 0;
    // A write may take just part of the bytes, so sending continues from what was accepted; false
    // means the client is gone or timed out.
    while (sent < bytes.size()) {
      const int chunk = static_cast<int>(bytes.size() - sent);
      const int wrote = ssl ? SSL_write(ssl, bytes.data() + sent, chunk)
                            : static_cast<int>(::write(client, bytes.data() + sent, chunk));
      if (wrote <= 0)
        return false;
      sent += static_cast<std::size_t>(wrote);
    }
    return true;
  };

  std::string request;
  char buffer[2048];
  // Reads up to the blank line that ends the headers, or about 64 KiB; a request body is not
  // waited for.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    int got = receive(buffer, sizeof buffer);
    if (got <= 0)
      break;
    request.append(buffer, got);
  }
  std::string path;
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method;
  // "GET /a HTTP/1.1" gives the path /a; a query string would stay part of the path and of the
  // route lookup.
  line >> method >> path;
  Response response{404, "not found\n", "", Body::kWhole};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The response is copied under the lock, so Route can replace it while a long send goes on.
    if (auto it = routes_.find(path); it != routes_.end())
      response = it->second;
  }
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " X\r\n";
  if (response.kind == Body::kWhole)
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  // Promises a million bytes that never follow, so the client keeps waiting. An endless body
  // declares no length at all.
  if (response.kind == Body::kSilentAfterHeaders)
    head += "Content-Length: 1000000\r\n";
  head += "Connection: close\r\n" + response.headers + "\r\n";
  switch (response.kind) {
    case Body::kWhole:
      send(head + response.body);
      break;
    case Body::kSilentAfterHeaders:
      // Nothing more until the client gives up and closes.
      if (send(head)) {
        // 1200 rounds of 50 ms limit the silence to about a minute; data or a close from the
        // client, or stop_, ends it sooner.
        for (int k = 0; k < 1200 && !stop_; ++k) {
          pollfd p{client, POLLIN, 0};
          if (::poll(&p, 1, 50) > 0)
            break;
        }
      }
      break;
    case Body::kEndless: {
      const std::string block(65536, 'e');
      if (send(head)) {
        // A failed send, after the client has left or stopped reading, ends the stream, as does
        // stop_.
        while (!stop_ && send(block)) {
        }
      }
      break;
    }
  }
  if (ssl) {
    // Sends the TLS close notice while the socket is still open; Loop closes it after this
    // returns.
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ERR_clear_error();
}

}  // namespace thtest
