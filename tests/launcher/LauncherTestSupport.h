// Helpers for the launcher tests: child processes, zip archives written by
// code, folder listings, test certificates and keys, and a small HTTPS
// server on 127.0.0.1.
#pragma once

#include "Files.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace thtest {

// Runs a program (looked up on PATH) with its arguments in `cwd`; returns
// its exit status, -1 when it could not run. Output goes to `output` when
// given, else is discarded.
int Run(const std::vector<std::string>& args, const std::filesystem::path& cwd = {},
        std::string* output = nullptr);

using fqtest::ReadFile;
using fqtest::WriteFile;

// Every path below `root`, relative, sorted; folders end in "/".
std::vector<std::string> ListTree(const std::filesystem::path& root);

// One entry of a zip written by code.
struct ZipItem {
  std::string name;
  std::string data;
  unsigned host = 3;               // 0 MS-DOS, 3 Unix
  unsigned long external = 0;      // external attributes
  int method = 8;                  // 0 stored, 8 deflated
  bool raw = false;                // `data` already compressed; crc and size given
  unsigned long crc = 0;           // for raw entries
  std::uint64_t declaredSize = 0;  // for raw entries
  std::string localExtra;          // extra field of the local header
};

ZipItem UnixFile(const std::string& name, const std::string& data, unsigned mode = 0100644);
ZipItem UnixFolder(const std::string& name);
ZipItem DosFile(const std::string& name, const std::string& data, unsigned attributes = 0x20);
ZipItem DosFolder(const std::string& name);
// Raw deflate (no header) of `data`.
std::string Deflate(const std::string& data);

void WriteZip(const std::filesystem::path& file, const std::vector<ZipItem>& items);
std::string ZipBytes(const std::vector<ZipItem>& items);

// Zip bytes patched or written byte by byte, for archives no zip tool
// makes. Little-endian fields:
std::string Le(std::uint64_t value, int width);
std::uint64_t ReadLe(const std::string& bytes, std::size_t at, int width);
// The offset of central record `index` of an archive without a comment.
std::size_t CentralRecordAt(const std::string& bytes, std::size_t index);
// Overwrites a field of central record `index`.
void PatchCentral(std::string& bytes, std::size_t index, std::size_t field, std::uint64_t value,
                  int width);
// A classic end record without a comment.
std::string EndRecord(std::uint64_t count, std::uint64_t size, std::uint64_t offset);
// The shape of a zip bomb: one deflated MiB of zeros named by `copies`
// central records (Top/z000.bin, Top/z001.bin, ...).
std::string ZerosNamedManyTimes(int copies);

// A publisher's minisign key pair, made for one test, and its signatures.
class Publisher {
 public:
  Publisher();
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  // The base64 line of the public key, as the settings take it.
  std::string PublicKeyLine() const;
  std::filesystem::path PublicKeyFile() const;
  // The detached signature file of `data`, with `comment` as the trusted
  // comment (minisign's default when empty).
  std::string Sign(const std::string& data, const std::string& comment = "") const;

 private:
  std::filesystem::path dir_;
};

// A throw-away CA and a server certificate for 127.0.0.1, made with the
// openssl command.
struct TestCertificates {
  std::filesystem::path caCert;
  std::filesystem::path serverCert;
  std::filesystem::path serverKey;
};
TestCertificates MakeCertificates(const std::filesystem::path& folder);

// A minimal HTTPS/1.1 server on 127.0.0.1 answering GET requests from a
// table of routes; unknown paths get 404. One connection at a time. Without
// a certificate it speaks plain http.
class TlsServer {
 public:
  enum class Body {
    kWhole,               // the body, with its Content-Length
    kSilentAfterHeaders,  // headers, then nothing until the client leaves
    kEndless,             // a body without end, until the client leaves
  };
  struct Response {
    int status = 200;
    std::string body;
    std::string headers;  // extra header lines, each ending in "\r\n"
    Body kind = Body::kWhole;
  };
  TlsServer(const std::filesystem::path& cert, const std::filesystem::path& key);
  TlsServer();
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  int port() const { return port_; }
  // The address of `path`, https or http as the server speaks.
  std::string Url(const std::string& path) const;
  void Route(const std::string& path, Response response);
  void Route(const std::string& path, const std::string& body) {
    Route(path, Response{200, body, ""});
  }
  // The body served at `path`.
  std::string Routed(const std::string& path);

 private:
  void Listen();
  void Loop();
  void Handle(int client);

  void* ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::thread thread_;
};

}  // namespace thtest
