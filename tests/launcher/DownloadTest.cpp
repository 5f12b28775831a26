/*
 * Tests the downloader at three levels: the progress arithmetic, the rule that decides which
 * addresses may be fetched, and whole transfers from a local test server. The fixture's tests go
 * through Fetch, which builds a fresh Downloader and leaves what happened in calls_ and error_ for
 * the test to read. Most of them then list the target folder, because a failed transfer must
 * neither leave a partial file nor touch one that was there before. The plain tests at the end
 * need no certificates and so do without the fixture.
 */
#include "Download.h"

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "LauncherTestSupport.h"
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;
using thtest::ReadFile;
using thtest::WriteFile;

// The percentage is rounded down, so 100 means complete: 2 of 3 is 66.7 and gives 66, not 67. A
// total of 0 stands for an unknown length and must not be divided by.
TEST(Progress, PercentIsTruncatedAndZeroWithoutATotal) {
  EXPECT_EQ(25, ProgressPercent(512, 2048));
  EXPECT_EQ(0, ProgressPercent(512, 0));
  EXPECT_EQ(33, ProgressPercent(1, 3));
  EXPECT_EQ(66, ProgressPercent(2, 3));
  // Multiplying this count by 100 does not fit in 32 bits, so the pair checks the width of the
  // calculation as well as the rounding.
  EXPECT_EQ(99, ProgressPercent(4294967294u, 4294967295u));
  EXPECT_EQ(100, ProgressPercent(2048, 2048));
  EXPECT_EQ("Download 512 of 2048 bytes, https://h/x",
            ProgressStatusText(512, 2048, "https://h/x"));
}

// One throw-away CA and HTTPS server for all download tests.
class DownloadTest : public ::testing::Test {
 protected:
  // Order matters: the certificates are written into certDir_, the server is started with them,
  // and the routes come last because one of them needs the server's port.
  static void SetUpTestSuite() {
    certDir_ = new fqtest::TempDir;
    certs_ = thtest::MakeCertificates(certDir_->path());
    server_ = new thtest::TlsServer(certs_.serverCert, certs_.serverKey);
    server_->Route("/files/Download/Tools/tools_version.ini", "[Vaveradad_ToolsLine]\nVersion=7\n");
    server_->Route("/big.bin", std::string(100000, 'b'));
    server_->Route("/moved", {302, "", "Location: /big.bin\r\n"});
    // Points at the same port and file as a good request but with the http scheme, so the scheme
    // is the reason to refuse it.
    server_->Route("/downgrade", {302, "",
                                  "Location: http://127.0.0.1:" + std::to_string(server_->port()) +
                                      "/big.bin\r\n"});
    server_->Route("/silent", {200, "", "", thtest::TlsServer::Body::kSilentAfterHeaders});
    server_->Route("/endless", {200, "", "", thtest::TlsServer::Body::kEndless});
  }
  // Runs in the reverse order of the set-up, so the server is gone before the folder with its
  // certificate files.
  static void TearDownTestSuite() {
    delete server_;
    delete certDir_;
  }
  // Works on a copy of options_, so the test CA set for one call does not carry over to a later
  // call that passes trustTestCa as false. calls_ starts empty each time and describes the latest
  // transfer only.
  bool Fetch(const std::string& path, const fs::path& file, bool trustTestCa = true,
             const DownloadLimits& limits = {}) {
    DownloadOptions options = options_;
    if (trustTestCa)
      options.caFile = certs_.caCert.string();
    calls_.clear();
    return Downloader(options).Download(
        server_->Url(path), file,
        [this](std::uint64_t now, std::uint64_t total, const std::string& text) {
          // The call is recorded before the hook runs, so calls_ also holds the report during
          // which a test raises its cancel flag.
          calls_.push_back({now, total, text});
          if (onProgress_)
            onProgress_(now);
        },
        &error_, limits);
  }
  struct Call {
    std::uint64_t now;
    std::uint64_t total;
    std::string text;
  };
  static fqtest::TempDir* certDir_;
  static thtest::TestCertificates certs_;
  static thtest::TlsServer* server_;
  fqtest::TempDir dir_;
  DownloadOptions options_;
  // Optional hook that gets the byte count of each report. It may capture a test's local variables
  // by reference, since it is only called while Fetch runs.
  std::function<void(std::uint64_t)> onProgress_;
  std::vector<Call> calls_;
  std::string error_;
};

// Uses the steady clock, so a change of the system time during a test cannot distort the measured
// span.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

fqtest::TempDir* DownloadTest::certDir_ = nullptr;
thtest::TestCertificates DownloadTest::certs_;
thtest::TlsServer* DownloadTest::server_ = nullptr;

TEST_F(DownloadTest, FetchesTheCatalogueAndReportsProgress) {
  const fs::path file = dir_ / "tools_version.ini";
  // The old content is there to show that a successful download replaces an existing file.
  WriteFile(file, "older");
  ASSERT_TRUE(Fetch("/files/Download/Tools/tools_version.ini", file)) << error_;
  EXPECT_EQ("[Vaveradad_ToolsLine]\nVersion=7\n", ReadFile(file));
  ASSERT_TRUE(Fetch("/big.bin", dir_ / "big.bin")) << error_;
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(100000u, calls_.back().now);
  EXPECT_EQ(100000u, calls_.back().total);
  EXPECT_EQ(server_->Url("/big.bin"), calls_.back().text);
  // An exact listing also proves that no temporary file stays beside the two results.
  EXPECT_EQ((std::vector<std::string>{"big.bin", "tools_version.ini"}),
            thtest::ListTree(dir_.path()));
}

TEST_F(DownloadTest, AnHttpErrorIsAFailureAndLeavesAnEarlierFileAlone) {
  EXPECT_FALSE(Fetch("/absent", dir_ / "a.ini"));
  EXPECT_TRUE(thtest::ListTree(dir_.path()).empty());

  // Same request again, now with a file already in place: the error answer must not overwrite it.
  WriteFile(dir_ / "a.ini", "earlier run");
  EXPECT_FALSE(Fetch("/absent", dir_ / "a.ini"));
  EXPECT_EQ("earlier run", ReadFile(dir_ / "a.ini"));
  EXPECT_EQ((std::vector<std::string>{"a.ini"}), thtest::ListTree(dir_.path()));
}

TEST_F(DownloadTest, AFailedWriteStopsTheTransferAndLeavesAnEarlierFileAlone) {
  WriteFile(dir_ / "big.bin", "earlier run");
  {
    // The disk fills up in the middle of the body.
    fqtest::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    EXPECT_FALSE(Fetch("/big.bin", dir_ / "big.bin"));
  }
  // The message names the file the caller asked for, whatever file was being written at the time.
  EXPECT_EQ("cannot write " + (dir_ / "big.bin").string(), error_);
  EXPECT_EQ("earlier run", ReadFile(dir_ / "big.bin"));
  EXPECT_EQ((std::vector<std::string>{"big.bin"}), thtest::ListTree(dir_.path()));
}

TEST_F(DownloadTest, RefusesACertificateTheSystemDoesNotTrust) {
  WriteFile(dir_ / "a.ini", "earlier run");
  // Without the test CA the server's certificate has no trusted issuer. The path itself is served,
  // as the catalogue test shows, so only trust can make this fail.
  EXPECT_FALSE(Fetch("/files/Download/Tools/tools_version.ini", dir_ / "a.ini", false));
  EXPECT_EQ("earlier run", ReadFile(dir_ / "a.ini"));
  EXPECT_EQ((std::vector<std::string>{"a.ini"}), thtest::ListTree(dir_.path()));
}

TEST_F(DownloadTest, FollowsRedirectsButNeverFromHttpsToHttp) {
  ASSERT_TRUE(Fetch("/moved", dir_ / "m.bin")) << error_;
  // The redirect answer has an empty body, so a size of 100000 shows that the target was saved and
  // not the answer itself.
  EXPECT_EQ(100000u, fs::file_size(dir_ / "m.bin"));
  EXPECT_FALSE(Fetch("/downgrade", dir_ / "d.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "d.bin"));
}

TEST_F(DownloadTest, ASilentServerFailsWithinTheStallTimeOut) {
  options_.stallSeconds = 2;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Fetch("/silent", dir_ / "s.bin"));
  const double took = SecondsSince(start);
  // The lower bound shows that the failure came from waiting out the 2 seconds and not from an
  // early error; the upper one leaves room for a slow machine.
  EXPECT_GE(took, 1.5);
  EXPECT_LT(took, 15.0);
  EXPECT_TRUE(thtest::ListTree(dir_.path()).empty());
}

TEST_F(DownloadTest, AnEndlessBodyStopsAtItsCapAndADeclaredLengthAtOnce) {
  DownloadLimits limits;
  // 1 << 20 is the 1048576 that the error text below must name.
  limits.maxBytes = 1 << 20;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Fetch("/endless", dir_ / "e.bin", true, limits));
  EXPECT_LT(SecondsSince(start), 10.0);
  EXPECT_EQ("larger than 1048576 bytes", error_);
  ASSERT_FALSE(calls_.empty());
  // It stopped with the piece that passed the cap (a receive buffer), not
  // later.
  EXPECT_LE(calls_.back().now, limits.maxBytes + 65536);
  EXPECT_TRUE(thtest::ListTree(dir_.path()).empty());

  // One byte less than the body is refused, and exactly 100000 is accepted further down: the cap
  // is the largest size allowed, not the first one refused.
  limits.maxBytes = 99999;
  EXPECT_FALSE(Fetch("/big.bin", dir_ / "b.bin", true, limits));
  EXPECT_EQ("larger than 99999 bytes", error_);
  EXPECT_TRUE(thtest::ListTree(dir_.path()).empty());
  limits.maxBytes = 100000;
  EXPECT_TRUE(Fetch("/big.bin", dir_ / "b.bin", true, limits)) << error_;
}

TEST_F(DownloadTest, ACancelStopsTheTransferAndLeavesNothing) {
  std::atomic<bool> cancel{false};
  DownloadLimits limits;
  limits.cancel = &cancel;
  // Raises the flag from inside a progress report once more than 200000 bytes have come in, so the
  // cancel falls in the middle of the body. The flag stays set for the second fetch.
  onProgress_ = [&cancel](std::uint64_t now) {
    if (now > 200000)
      cancel = true;
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Fetch("/endless", dir_ / "e.bin", true, limits));
  EXPECT_LT(SecondsSince(start), 10.0);
  EXPECT_EQ("cancelled", error_);
  EXPECT_TRUE(thtest::ListTree(dir_.path()).empty());
  // A flag set before the start stops it before the body.
  EXPECT_FALSE(Fetch("/big.bin", dir_ / "b.bin", true, limits));
  EXPECT_TRUE(thtest::ListTree(dir_.path()).empty());
}

TEST(Downloader, OnlyHttpsUnlessTheSettingsNameTheHost) {
  // Hosts for which plain http is allowed. The match is on the whole host, ignoring case and port:
  // a longer name that starts with a listed one, a listed name in the query, or one before an @
  // does not count. Other schemes stay refused even for a listed host.
  const std::vector<std::string> lab = {"mirror.lab.invalid", "127.0.0.1"};
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://tools.example.invalid/x.zip", true},
      {"HTTPS://tools.example.invalid/x.zip", true},
      {"http://tools.example.invalid/x.zip", false},
      {"http://mirror.lab.invalid/x.zip", true},
      {"http://MIRROR.lab.invalid:8080/x.zip", true},
      {"http://mirror.lab.invalid.evil.test/x.zip", false},
      {"http://evil.test/?mirror.lab.invalid", false},
      {"http://mirror.lab.invalid@evil.test/x.zip", false},
      {"http://127.0.0.1:81/x.zip", true},
      {"ftp://mirror.lab.invalid/x.zip", false},
      {"file:///etc/hostname", false},
      {"mirror.lab.invalid/x.zip", false},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(c.allowed, AddressAllowed(c.url, lab, &why)) << c.url;
    // The reason is filled in exactly when the address is refused.
    EXPECT_EQ(c.allowed, why.empty()) << c.url;
  }
  EXPECT_FALSE(AddressAllowed("http://mirror.lab.invalid/x.zip", {}));
}

TEST(Downloader, FetchesPlainHttpOnlyFromANamedHost) {
  // Built without a certificate and key, this server speaks plain http.
  thtest::TlsServer plain;
  plain.Route("/x.bin", "from the lab mirror");
  fqtest::TempDir dir;
  std::string error;
  DownloadOptions options;
  EXPECT_FALSE(Downloader(options).Download(plain.Url("/x.bin"), dir / "x.bin", {}, &error));
  EXPECT_EQ("only https addresses are fetched: " + plain.Url("/x.bin"), error);
  // Names are compared as text and not resolved: localhost does not cover an address written as
  // 127.0.0.1.
  options.httpHosts = {"localhost"};
  EXPECT_FALSE(Downloader(options).Download(plain.Url("/x.bin"), dir / "x.bin", {}, &error));
  EXPECT_TRUE(thtest::ListTree(dir.path()).empty());
  options.httpHosts = {"127.0.0.1"};
  EXPECT_TRUE(Downloader(options).Download(plain.Url("/x.bin"), dir / "x.bin", {}, &error))
      << error;
  EXPECT_EQ("from the lab mirror", ReadFile(dir / "x.bin"));
}

TEST(Downloader, RefusesOtherSchemes) {
  fqtest::TempDir dir;
  // The source file exists, so a refusal cannot be put down to a missing file.
  thtest::WriteFile(dir / "source", "secret");
  Downloader downloader;
  for (std::string url : {"file://" + (dir / "source").string(), std::string("ftp://127.0.0.1/x"),
                          std::string("FILE:///etc/hostname"), std::string("127.0.0.1/x")}) {
    EXPECT_FALSE(downloader.Download(url, dir / "out", {})) << url;
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

}  // namespace
}  // namespace toolharbor
