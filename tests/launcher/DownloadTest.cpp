#include "Download.h"

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "LauncherTestSupport.h"
#include "TempDir.h"

#include <memory>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;
using thtest::ReadFile;
using thtest::WriteFile;

TEST(Progress, PercentIsTruncatedAndZeroWithoutATotal) {
  EXPECT_EQ(25, ProgressPercent(512, 2048));
  EXPECT_EQ(0, ProgressPercent(512, 0));
  EXPECT_EQ(33, ProgressPercent(1, 3));
  EXPECT_EQ(66, ProgressPercent(2, 3));
  EXPECT_EQ(99, ProgressPercent(4294967294u, 4294967295u));
  EXPECT_EQ(100, ProgressPercent(2048, 2048));
  EXPECT_EQ("Download 512 of 2048 bytes, https://h/x",
            ProgressStatusText(512, 2048, "https://h/x"));
}

// One throw-away CA and HTTPS server for all download tests.
class DownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certDir_ = new fqtest::TempDir;
    certs_ = thtest::MakeCertificates(certDir_->path());
    server_ = new thtest::TlsServer(certs_.serverCert, certs_.serverKey);
    server_->Route("/files/Download/Tools/tools_version.ini", "[Vaveradad_ToolsLine]\nVersion=7\n");
    server_->Route("/big.bin", std::string(100000, 'b'));
    server_->Route("/moved", {302, "", "Location: /big.bin\r\n"});
    server_->Route("/downgrade", {302, "",
                                  "Location: http://127.0.0.1:" + std::to_string(server_->port()) +
                                      "/big.bin\r\n"});
  }
  static void TearDownTestSuite() {
    delete server_;
    delete certDir_;
  }
  bool Fetch(const std::string& path, const fs::path& file, bool trustTestCa = true) {
    DownloadOptions options;
    if (trustTestCa)
      options.caFile = certs_.caCert.string();
    calls_.clear();
    return Downloader(options).Download(
        server_->Url(path), file,
        [this](std::uint64_t now, std::uint64_t total, const std::string& text) {
          calls_.push_back({now, total, text});
        },
        &error_);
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
  std::vector<Call> calls_;
  std::string error_;
};

fqtest::TempDir* DownloadTest::certDir_ = nullptr;
thtest::TestCertificates DownloadTest::certs_;
thtest::TlsServer* DownloadTest::server_ = nullptr;

TEST_F(DownloadTest, FetchesTheCatalogueAndReportsProgress) {
  const fs::path file = dir_ / "tools_version.ini";
  WriteFile(file, "older");
  ASSERT_TRUE(Fetch("/files/Download/Tools/tools_version.ini", file)) << error_;
  EXPECT_EQ("[Vaveradad_ToolsLine]\nVersion=7\n", ReadFile(file));
  ASSERT_TRUE(Fetch("/big.bin", dir_ / "big.bin")) << error_;
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(100000u, calls_.back().now);
  EXPECT_EQ(100000u, calls_.back().total);
  EXPECT_EQ(server_->Url("/big.bin"), calls_.back().text);
  EXPECT_EQ((std::vector<std::string>{"big.bin", "tools_version.ini"}),
            thtest::ListTree(dir_.path()));
}

TEST_F(DownloadTest, AnHttpErrorIsAFailureAndLeavesAnEarlierFileAlone) {
  EXPECT_FALSE(Fetch("/absent", dir_ / "a.ini"));
  EXPECT_TRUE(thtest::ListTree(dir_.path()).empty());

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
  EXPECT_EQ("cannot write " + (dir_ / "big.bin").string(), error_);
  EXPECT_EQ("earlier run", ReadFile(dir_ / "big.bin"));
  EXPECT_EQ((std::vector<std::string>{"big.bin"}), thtest::ListTree(dir_.path()));
}

TEST_F(DownloadTest, RefusesACertificateTheSystemDoesNotTrust) {
  WriteFile(dir_ / "a.ini", "earlier run");
  EXPECT_FALSE(Fetch("/files/Download/Tools/tools_version.ini", dir_ / "a.ini", false));
  EXPECT_EQ("earlier run", ReadFile(dir_ / "a.ini"));
  EXPECT_EQ((std::vector<std::string>{"a.ini"}), thtest::ListTree(dir_.path()));
}

TEST_F(DownloadTest, FollowsRedirectsButNeverFromHttpsToHttp) {
  ASSERT_TRUE(Fetch("/moved", dir_ / "m.bin")) << error_;
  EXPECT_EQ(100000u, fs::file_size(dir_ / "m.bin"));
  EXPECT_FALSE(Fetch("/downgrade", dir_ / "d.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "d.bin"));
}

TEST(Downloader, RefusesOtherSchemes) {
  fqtest::TempDir dir;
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
