#include "Cli.h"

#include <gtest/gtest.h>

#include "LauncherTestSupport.h"
#include "Settings.h"
#include "TempDir.h"

#include <chrono>
#include <sstream>
#include <thread>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;
using thtest::ReadFile;
using thtest::WriteFile;

TEST(Settings, ReadsTheFileAndTheCommandLineOverridesIt) {
  fqtest::TempDir dir;
  Settings defaults = loadSettings(dir / "absent.ini");
  EXPECT_EQ(kDefaultCatalogUrl, defaults.catalogUrl);
  EXPECT_NE(std::string::npos, defaults.catalogUrl.find("/files/Download/Tools/tools_version.ini"));
  EXPECT_TRUE(defaults.caFile.empty());
  EXPECT_TRUE(defaults.trustedKeys.empty());

  WriteFile(dir / "toolharbor.ini",
            "[toolharbor]\nCatalogUrl = https://a.invalid/c.ini\nCaFile=ca.pem\n"
            "TrustedKeys=RWQone, RWQtwo\n");
  Settings s = loadSettings(dir / "toolharbor.ini");
  EXPECT_EQ("https://a.invalid/c.ini", s.catalogUrl);
  EXPECT_EQ((dir / "ca.pem").string(), s.caFile);
  EXPECT_EQ((std::vector<std::string>{"RWQone", "RWQtwo"}), s.trustedKeys);

  std::vector<std::string> rest;
  std::string error;
  ASSERT_TRUE(applyCommandLine(s,
                               {"--list", "--catalog-url", "https://b.invalid/x", "--ca-file=/c",
                                "--trusted-key", "RWQthree", "--trusted-key=RWQfour", "extra"},
                               rest, error));
  EXPECT_EQ("https://b.invalid/x", s.catalogUrl);
  EXPECT_EQ("/c", s.caFile);
  EXPECT_EQ((std::vector<std::string>{"RWQthree", "RWQfour"}), s.trustedKeys);
  EXPECT_EQ((std::vector<std::string>{"--list", "extra"}), rest);
  EXPECT_FALSE(applyCommandLine(s, {"--ca-file"}, rest, error));
  EXPECT_NE(std::string::npos, error.find("--ca-file"));
}

// The command line against a local HTTPS server: list, install, run.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    certs_ = thtest::MakeCertificates(certDir_.path());
    server_ = std::make_unique<thtest::TlsServer>(certs_.serverCert, certs_.serverKey);
    ASSERT_EQ(0, thtest::Run({"minisign", "-G", "-p", "pub", "-s", "sec", "-W"}, keys_.path()));
    std::string pub = ReadFile(keys_ / "pub");
    WriteFile(
        app_ / "toolharbor.ini",
        "[ToolHarbor]\nCatalogUrl=" + server_->Url("/files/Download/Tools/tools_version.ini") +
            "\nCaFile=" + certs_.caCert.string() +
            "\nTrustedKeys=" + pub.substr(pub.find('\n') + 1) + "\n");
    server_->Route("/files/Download/Tools/tools_version.ini",
                   "[Vaveradad_ToolsLine]\nVersion=5\nLine01=Drives\n[Drives]\nTools01=Writer\n"
                   "Tools02=Bad\n[Writer]\nVaveradad_Version=1.0\nVaveradad_URL=" +
                       server_->Url("/writer.zip") +
                       "\nVaveradad_ExeName=bin\\run.sh\n[Bad]\nVaveradad_ExeName=..\\x\n");
  }
  int Cli(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCliIn(portablePlaces(app_.path()), args, out_, err_);
  }
  void ServeSignedTool(const std::string& script) {
    fs::path staging = staging_ / "Top/bin";
    fs::create_directories(staging);
    WriteFile(staging / "run.sh", script);
    fs::permissions(staging / "run.sh", fs::perms(0755));
    ASSERT_EQ(0, thtest::Run(
                     {"minisign", "-S", "-s", (keys_ / "sec").string(), "-m", staging / "run.sh"}));
    ASSERT_EQ(0, thtest::Run({"zip", "-q", "-r", "writer.zip", "Top"}, staging_.path()));
    server_->Route("/writer.zip", ReadFile(staging_ / "writer.zip"));
  }

  fqtest::TempDir certDir_, keys_, app_, staging_;
  thtest::TestCertificates certs_;
  std::unique_ptr<thtest::TlsServer> server_;
  std::ostringstream out_, err_;
};

TEST_F(CliTest, ListsInstallsAndRunsATool) {
  ASSERT_EQ(kCliOk, Cli({"--list"})) << err_.str();
  EXPECT_EQ("ToolHarbor v5 Vaveradad\nDrives\n  Writer: v1.0 (New)\n  Bad: (not usable)\n",
            out_.str());

  const fs::path marker = app_ / "ran";
  ServeSignedTool("#!/bin/sh\necho ran > '" + marker.string() + "'\n");
  ASSERT_EQ(kCliOk, Cli({"--install", "Drives/Writer"})) << err_.str();
  EXPECT_TRUE(fs::is_regular_file(app_ / "Tools/Drives/Writer/v1.0/bin/run.sh"));
  EXPECT_TRUE(fs::is_regular_file(app_ / "Tools/Drives/Writer/v1.0/bin/run.sh.minisig"));
  ASSERT_EQ(kCliOk, Cli({"--list"}));
  EXPECT_NE(std::string::npos, out_.str().find("  Writer: v1.0\n"));

  ASSERT_EQ(kCliOk, Cli({"--run", "Drives/Writer/v1.0"})) << err_.str();
  for (int i = 0; i < 200 && ReadFile(marker).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ("ran\n", ReadFile(marker));
}

TEST_F(CliTest, ReportsFailuresWithItsExitCode) {
  EXPECT_EQ(kCliUsage, Cli({}));
  EXPECT_EQ(kCliUsage, Cli({"--run", "Drives/Writer"}));
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Bad"}));
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Nobody"}));
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Writer/v0.9"}));
  // The archive is missing on the server.
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Writer"}));
  EXPECT_NE(std::string::npos, err_.str().find("Download fail !"));
  EXPECT_EQ(kCliFailed, Cli({"--run", "Drives/Writer/v1.0"}));

  // An unsigned program is not started.
  fs::create_directories(app_ / "Tools/Drives/Writer/v1.0/bin");
  WriteFile(app_ / "Tools/Drives/Writer/v1.0/bin/run.sh", "#!/bin/sh\n");
  fs::permissions(app_ / "Tools/Drives/Writer/v1.0/bin/run.sh", fs::perms(0755));
  EXPECT_EQ(kCliFailed, Cli({"--run", "Drives/Writer/v1.0"}));
  EXPECT_NE(std::string::npos, err_.str().find("no publisher signature"));

  // Without a catalogue from the server or an earlier run nothing works.
  fs::remove(app_ / "tools_version.ini");
  EXPECT_EQ(kCliFailed, Cli({"--list", "--catalog-url", server_->Url("/absent")}));
  EXPECT_NE(std::string::npos, err_.str().find("Download tools ini fail!"));
}

}  // namespace
}  // namespace toolharbor
