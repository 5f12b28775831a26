/*
 * Tests the settings reader and then runs the launcher's command line in this process, against a
 * local HTTPS server and temporary folders. The settings file names the catalogue address, the CA
 * file and the publisher key; the catalogue names the archive; an install fetches and unpacks it,
 * checks the signature and puts the tool under Tools by line, name and version. Running a tool
 * checks the signature once more. A test routes what the server hands out before it calls Cli, and
 * reads the exit code, the two output streams and the folder afterwards. The minisign and zip
 * programs must be installed.
 */
#include "Cli.h"

#include <gtest/gtest.h>

#include "LauncherTestSupport.h"
#include "Settings.h"
#include "TempDir.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <thread>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;
using thtest::ReadFile;
using thtest::WriteFile;

TEST(Settings, ReadsTheFileAndTheCommandLineOverridesIt) {
  fqtest::TempDir dir;
  // A missing settings file is not an error; it yields the defaults.
  Settings defaults = loadSettings(dir / "absent.ini");
  EXPECT_EQ(kDefaultCatalogUrl, defaults.catalogUrl);
  EXPECT_NE(std::string::npos, defaults.catalogUrl.find("/files/Download/Tools/tools_version.ini"));
  EXPECT_TRUE(defaults.caFile.empty());
  EXPECT_TRUE(defaults.trustedKeys.empty());

  // The lists take a comma or a space between entries, and the section name is written here in
  // another case than in the fixture's file.
  WriteFile(dir / "toolharbor.ini",
            "[toolharbor]\nCatalogUrl = https://a.invalid/c.ini\nCaFile=ca.pem\n"
            "TrustedKeys=RWQone, RWQtwo\nAllowHttpHosts=mirror.lab.invalid 10.0.0.2\n");
  Settings s = loadSettings(dir / "toolharbor.ini");
  EXPECT_EQ((std::vector<std::string>{"mirror.lab.invalid", "10.0.0.2"}), s.httpHosts);
  EXPECT_TRUE(defaults.httpHosts.empty());
  EXPECT_EQ("https://a.invalid/c.ini", s.catalogUrl);
  // A relative CA path counts from the folder of the settings file, not from the working
  // directory.
  EXPECT_EQ((dir / "ca.pem").string(), s.caFile);
  EXPECT_EQ((std::vector<std::string>{"RWQone", "RWQtwo"}), s.trustedKeys);

  std::vector<std::string> rest;
  std::string error;
  // Both spellings of an option are used, with the value as the next argument and after an equals
  // sign.
  ASSERT_TRUE(applyCommandLine(s,
                               {"--list", "--catalog-url", "https://b.invalid/x", "--ca-file=/c",
                                "--trusted-key", "RWQthree", "--trusted-key=RWQfour", "extra"},
                               rest, error));
  EXPECT_EQ("https://b.invalid/x", s.catalogUrl);
  EXPECT_EQ("/c", s.caFile);
  // Keys from the command line replace those of the file, while repeated options add up among
  // themselves.
  EXPECT_EQ((std::vector<std::string>{"RWQthree", "RWQfour"}), s.trustedKeys);
  // Arguments that are not settings are handed back in their order, for the command itself to
  // read.
  EXPECT_EQ((std::vector<std::string>{"--list", "extra"}), rest);
  EXPECT_FALSE(applyCommandLine(s, {"--ca-file"}, rest, error));
  EXPECT_NE(std::string::npos, error.find("--ca-file"));
}

TEST(Settings, MaxInstallBytesTakesBinarySuffixesAndKeepsTheDefaultOtherwise) {
  // Zero is a valid count and differs from an empty result, which means the text was not a count.
  // The long row of nines is above the largest 64-bit number before any suffix. The last row fits
  // as a number, but 2^34 times 2^40 is 2^74, which would wrap to 0 in 64 bits if the product were
  // not checked.
  const struct {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"4096", 4096},
      {" 64K ", 64u << 10},
      {"3m", 3u << 20},
      {"4G", 4ull << 30},
      {"1T", 1ull << 40},
      {"0", 0},
      {"", {}},
      {"K", {}},
      {"12KB", {}},
      {"-5", {}},
      {"1.5G", {}},
      {"99999999999999999999", {}},
      {"17179869184T", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.bytes, ParseByteCount(c.text)) << c.text;
  fqtest::TempDir dir;
  WriteFile(dir / "a.ini", "[ToolHarbor]\nMaxInstallBytes=2M\n");
  EXPECT_EQ(2u << 20, loadSettings(dir / "a.ini").maxInstallBytes);
  // A text that cannot be parsed keeps the default limit; it must not turn into 0 or into no
  // limit.
  WriteFile(dir / "b.ini", "[ToolHarbor]\nMaxInstallBytes=lots\n");
  EXPECT_EQ(kDefaultMaxInstallBytes, loadSettings(dir / "b.ini").maxInstallBytes);
}

// The command line against a local HTTPS server: list, install, run.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    certs_ = thtest::MakeCertificates(certDir_.path());
    server_ = std::make_unique<thtest::TlsServer>(certs_.serverCert, certs_.serverKey);
    // The -W option makes a key without a password, so no prompt can stop the test here or when
    // signing.
    ASSERT_EQ(0, thtest::Run({"minisign", "-G", "-p", "pub", "-s", "sec", "-W"}, keys_.path()));
    std::string pub = ReadFile(keys_ / "pub");
    // The first line of the public key file is a comment, so the key is taken from behind the
    // first line break.
    WriteFile(
        app_ / "toolharbor.ini",
        "[ToolHarbor]\nCatalogUrl=" + server_->Url("/files/Download/Tools/tools_version.ini") +
            "\nCaFile=" + certs_.caCert.string() +
            "\nTrustedKeys=" + pub.substr(pub.find('\n') + 1) + "\n");
    // Bad has a program path that climbs out of its folder, so it must be listed but never
    // installed.
    server_->Route("/files/Download/Tools/tools_version.ini",
                   "[Vaveradad_ToolsLine]\nVersion=5\nLine01=Drives\n[Drives]\nTools01=Writer\n"
                   "Tools02=Bad\n[Writer]\nVaveradad_Version=1.0\nVaveradad_URL=" +
                       server_->Url("/writer.zip") +
                       "\nVaveradad_ExeName=bin\\run.sh\n[Bad]\nVaveradad_ExeName=..\\x\n");
  }
  // Both streams are emptied first, so a check sees only the output of the latest call. Each call
  // reads the settings file again, which lets a test change it in between.
  int Cli(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCliIn(portablePlaces(app_.path()), args, out_, err_);
  }
  // Serves the tool with run.sh signed as a publisher does for `binding`
  // (unsigned when empty).
  void ServeSignedTool(const std::string& script,
                       const std::string& binding = "tool=Drives/Writer/v1.0") {
    fs::path staging = staging_ / "Top/bin";
    fs::create_directories(staging);
    WriteFile(staging / "run.sh", script);
    fs::permissions(staging / "run.sh", fs::perms(0755));
    if (!binding.empty()) {
      // The -t text is minisign's trusted comment, which the signature covers, so the binding
      // cannot be changed without the secret key. The signature is written beside the script and
      // is packed with it. A failed assertion here leaves only this helper, not the test that
      // called it.
      ASSERT_EQ(0, thtest::Run({"minisign", "-S", "-s", (keys_ / "sec").string(), "-m",
                                staging / "run.sh", "-t", binding + "\tfile=run.sh"}));
    }
    ASSERT_EQ(0, thtest::Run({"zip", "-q", "-r", "writer.zip", "Top"}, staging_.path()));
    server_->Route("/writer.zip", ReadFile(staging_ / "writer.zip"));
    // The zip program adds to an archive that already exists, so the old files have to go or the
    // next call would still pack entries from this one.
    fs::remove_all(staging_ / "Top");
    fs::remove(staging_ / "writer.zip");
  }
  // A finished version and a leftover staging folder both appear in this listing, so an empty one
  // shows that an install left nothing.
  std::vector<std::string> WriterFolder() const {
    return thtest::ListTree(app_ / "Tools/Drives/Writer");
  }

  // Declared ahead of the server, so the folders are still there while it is being destroyed.
  fqtest::TempDir certDir_, keys_, app_, staging_;
  thtest::TestCertificates certs_;
  std::unique_ptr<thtest::TlsServer> server_;
  std::ostringstream out_, err_;
};

TEST_F(CliTest, ListsInstallsAndRunsATool) {
  ASSERT_EQ(kCliOk, Cli({"--list"})) << err_.str();
  EXPECT_EQ("ToolHarbor v5 Vaveradad\nDrives\n  Writer: v1.0 (New)\n  Bad: (not usable)\n",
            out_.str());

  // The script writes a file because the test has no other sign that the program really ran.
  const fs::path marker = app_ / "ran";
  ServeSignedTool("#!/bin/sh\necho ran > '" + marker.string() + "'\n");
  ASSERT_EQ(kCliOk, Cli({"--install", "Drives/Writer"})) << err_.str();
  EXPECT_TRUE(fs::is_regular_file(app_ / "Tools/Drives/Writer/v1.0/bin/run.sh"));
  // The signature is installed with the program, since a later run checks it again.
  EXPECT_TRUE(fs::is_regular_file(app_ / "Tools/Drives/Writer/v1.0/bin/run.sh.minisig"));
  ASSERT_EQ(kCliOk, Cli({"--list"}));
  EXPECT_NE(std::string::npos, out_.str().find("  Writer: v1.0\n"));

  ASSERT_EQ(kCliOk, Cli({"--run", "Drives/Writer/v1.0"})) << err_.str();
  // The command can return before the script has written its file, so wait for it, for at most 200
  // times 50 ms, or ten seconds.
  for (int i = 0; i < 200 && ReadFile(marker).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ("ran\n", ReadFile(marker));
}

TEST_F(CliTest, ReportsFailuresWithItsExitCode) {
  // A missing command and a run without a version are usage errors; what is well formed but cannot
  // be done gives the failure code.
  EXPECT_EQ(kCliUsage, Cli({}));
  EXPECT_EQ(kCliUsage, Cli({"--run", "Drives/Writer"}));
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Bad"}));
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Nobody"}));
  // The catalogue offers only v1.0, so asking for another version fails and does not install the
  // current one instead.
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Writer/v0.9"}));
  // The archive is missing on the server.
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Writer"}));
  EXPECT_NE(std::string::npos, err_.str().find("Download fail !"));
  EXPECT_EQ(kCliFailed, Cli({"--run", "Drives/Writer/v1.0"}));

  // An unsigned program is not started.
  fs::create_directories(app_ / "Tools/Drives/Writer/v1.0/bin");
  // Put in place by hand with no signature file, as if it had been installed.
  WriteFile(app_ / "Tools/Drives/Writer/v1.0/bin/run.sh", "#!/bin/sh\n");
  fs::permissions(app_ / "Tools/Drives/Writer/v1.0/bin/run.sh", fs::perms(0755));
  EXPECT_EQ(kCliFailed, Cli({"--run", "Drives/Writer/v1.0"}));
  EXPECT_NE(std::string::npos, err_.str().find("no publisher signature"));

  // Without a catalogue from the server or an earlier run nothing works.
  fs::remove(app_ / "tools_version.ini");
  // The stored catalogue was just removed, because a failed download could otherwise fall back on
  // it.
  EXPECT_EQ(kCliFailed, Cli({"--list", "--catalog-url", server_->Url("/absent")}));
  EXPECT_NE(std::string::npos, err_.str().find("Download tools ini fail!"));
}

// Archives a hostile or broken server hands out: each is refused, and the
// tool folder is left as it was.
TEST_F(CliTest, RefusesBombsDamageAndOversizeWithNothingLeft) {
  // The file ends inside its only section, so the added line belongs there. 64K is 65536 bytes:
  // enough for the script, too little for the 70000-byte file below.
  WriteFile(app_ / "toolharbor.ini", ReadFile(app_ / "toolharbor.ini") + "MaxInstallBytes=64K\n");
  ServeSignedTool("#!/bin/sh\nexit 0\n");
  const std::string good = server_->Routed("/writer.zip");
  std::string damaged = good;
  // The CRC-32 of bin/run.sh, as every reader sees it.
  for (std::size_t k = 0; k < 4; ++k) {
    // The loop covers the four entries: two folders, the script and its signature. In a central
    // record the name starts at byte 46, its length is at 28 and the CRC-32 at 16. Changing one
    // bit of the CRC leaves the archive readable, so the refusal must come from comparing the
    // data.
    const std::size_t at = thtest::CentralRecordAt(damaged, k);
    if (damaged.compare(at + 46, thtest::ReadLe(damaged, at + 28, 2), "Top/bin/run.sh") == 0)
      thtest::PatchCentral(damaged, k, 16, thtest::ReadLe(damaged, at + 16, 4) ^ 1, 4);
  }
  // If no entry had matched the name, the damaged case would quietly use the good archive.
  ASSERT_NE(good, damaged);
  const std::string large = thtest::ZipBytes(
      {thtest::UnixFolder("Top/"), thtest::UnixFile("Top/data.bin", std::string(70000, 'x'))});
  const struct {
    const char* name;
    std::string archive;
    const char* reason;
  } cases[] = {
      {"zip bomb", thtest::ZerosNamedManyTimes(100),
       "Install fail: entries overlap (possible zip bomb)"},
      {"CRC failure", damaged,
       "Install fail: damaged data (size or CRC-32 differs): Top/bin/run.sh"},
      {"beyond MaxInstallBytes", large, "Install fail: larger than the install limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->Route("/writer.zip", c.archive);
    EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Writer"}));
    EXPECT_NE(std::string::npos, err_.str().find(c.reason)) << err_.str();
    EXPECT_TRUE(WriterFolder().empty());
  }
  // The good archive installs under the same limit and into the same folder, so the refusals came
  // from the archives and left nothing in the way.
  server_->Route("/writer.zip", good);
  EXPECT_EQ(kCliOk, Cli({"--install", "Drives/Writer"})) << err_.str();
}

// A program signed for another tool or version, swapped into an archive or
// into an installed version, is refused; the one signed for this tool starts.
TEST_F(CliTest, RefusesAProgramSignedForAnotherToolOrVersion) {
  const fs::path marker = app_ / "ran";
  const std::string script = "#!/bin/sh\necho ran > '" + marker.string() + "'\n";
  // One binding has the right tool with a wrong version, the other a wrong tool with the right
  // version; each alone must be enough to refuse.
  for (const char* other : {"tool=Drives/Writer/v0.9", "tool=Drives/Reader/v1.0"}) {
    SCOPED_TRACE(other);
    ServeSignedTool(script, other);
    EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Writer"}));
    EXPECT_NE(std::string::npos,
              err_.str().find("Not installed: signed for another tool or version\n"));
    EXPECT_TRUE(WriterFolder().empty());
  }

  ServeSignedTool(script);
  ASSERT_EQ(kCliOk, Cli({"--install", "Drives/Writer"})) << err_.str();
  // The installed program swapped for one signed for an older version.
  const fs::path program = app_ / "Tools/Drives/Writer/v1.0/bin/run.sh";
  // Kept because signing again overwrites the file beside the program.
  const std::string signedSig = ReadFile(program.string() + ".minisig");
  // The program's bytes stay the same and the key is a trusted one, so only the version in the
  // binding is wrong.
  ASSERT_EQ(0, thtest::Run({"minisign", "-S", "-s", (keys_ / "sec").string(), "-m", program, "-t",
                            "tool=Drives/Writer/v0.9\tfile=run.sh"}));
  EXPECT_EQ(kCliFailed, Cli({"--run", "Drives/Writer/v1.0"}));
  EXPECT_NE(std::string::npos, err_.str().find("not started: signed for another tool or version"));
  // The refusal must come before the start, so the script may have left no trace.
  EXPECT_TRUE(ReadFile(marker).empty());

  WriteFile(program.string() + ".minisig", signedSig);
  ASSERT_EQ(kCliOk, Cli({"--run", "Drives/Writer/v1.0"})) << err_.str();
  for (int i = 0; i < 200 && ReadFile(marker).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ("ran\n", ReadFile(marker));
}

// Plain http is refused for the catalogue and for archives alike, unless
// the settings name the host.
TEST_F(CliTest, RefusesPlainHttpAddresses) {
  // The same server and port with another scheme: the address is refused for its scheme, before
  // any answer could matter.
  const std::string http = "http://127.0.0.1:" + std::to_string(server_->port());
  EXPECT_EQ(kCliFailed,
            Cli({"--list", "--catalog-url", http + "/files/Download/Tools/tools_version.ini"}));
  EXPECT_NE(std::string::npos, err_.str().find("Download tools ini fail!\n" + http +
                                               "/files/Download/Tools/tools_version.ini: only "
                                               "https addresses are fetched"));

  std::string catalog = server_->Routed("/files/Download/Tools/tools_version.ini");
  const std::string https = server_->Url("/writer.zip");
  // Only the archive address changes. The catalogue is still fetched over https, so the second
  // refusal comes from the archive alone. Were the address not in the text, replace would throw.
  catalog.replace(catalog.find(https), https.size(), http + "/writer.zip");
  server_->Route("/files/Download/Tools/tools_version.ini", catalog);
  ServeSignedTool("#!/bin/sh\nexit 0\n");
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Writer"}));
  EXPECT_NE(std::string::npos, err_.str().find("only https addresses are fetched"));
  EXPECT_NE(std::string::npos, err_.str().find("Download fail !"));
  EXPECT_TRUE(WriterFolder().empty());
}

TEST_F(CliTest, InstallsAnUnsignedToolOnlyWithAllowUnsigned) {
  // An empty binding leaves the script without a signature file.
  ServeSignedTool("#!/bin/sh\nexit 0\n", "");
  EXPECT_EQ(kCliFailed, Cli({"--install", "Drives/Writer"}));
  EXPECT_NE(std::string::npos, err_.str().find("Not installed: no publisher signature\n"
                                               "--allow-unsigned installs it anyway\n"));
  EXPECT_TRUE(WriterFolder().empty());
  // The option belongs to an install; with a list it is a usage error and is not silently ignored.
  EXPECT_EQ(kCliUsage, Cli({"--list", "--allow-unsigned"}));

  ASSERT_EQ(kCliOk, Cli({"--install", "Drives/Writer", "--allow-unsigned"})) << err_.str();
  EXPECT_EQ("installed Drives/Writer/v1.0 without a valid publisher signature\n", out_.str());
  ASSERT_EQ(kCliOk, Cli({"--list"}));
  EXPECT_NE(std::string::npos, out_.str().find("  Writer: v1.0 (unsigned)\n"));
  // No option is needed here and the run only warns, while the unsigned program put in place by
  // hand in ReportsFailuresWithItsExitCode is refused. An install made with the option is thus
  // treated differently from a missing signature.
  EXPECT_EQ(kCliOk, Cli({"--run", "Drives/Writer/v1.0"})) << err_.str();
  EXPECT_NE(std::string::npos, err_.str().find("started without a valid publisher signature"));
}

// A real install from the server, killed by the kernel in the middle of
// its unpacking: a file size limit lets the catalogue and the small archive
// through and kills the process at the first large entry. No version folder
// appears, and the next start removes what the install left.
TEST_F(CliTest, AnInstallKilledDuringItsUnpackingLeavesNoVersion) {
  fs::create_directories(staging_ / "Top/data");
  for (int k = 0; k < 4; ++k)
    WriteFile(staging_ / "Top/data" / ("big" + std::to_string(k)), std::string(20000, 'd'));
  ServeSignedTool("#!/bin/sh\nexit 0\n");
  // The repeated letters compress well. The archive has to stay under the 8192-byte limit set
  // below, or the child would die while downloading and not while unpacking.
  ASSERT_LT(server_->Routed("/writer.zip").size(), 6000u);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The limits hold for the child only, and the server in the parent still answers it. The child
  // leaves through _exit, so it runs no destructors and cannot delete the temporary folders that
  // the parent goes on using.
  if (child == 0) {
    // SIGXFSZ writes a core file by default, and this keeps one from being left behind.
    const rlimit noCore{0, 0};
    // Larger than the archive and smaller than the 20000 bytes of each big file, so the signal
    // comes at the first of those.
    const rlimit fileSize{8192, 8192};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    std::ostringstream out, err;
    ::_exit(RunCliIn(portablePlaces(app_.path()), {"--install", "Drives/Writer"}, out, err));
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  // A normal exit would mean that the limit was never reached and that the rest of the test proves
  // nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(SIGXFSZ, WTERMSIG(status));

  const std::vector<std::string> left = WriterFolder();
  EXPECT_FALSE(fs::exists(app_ / "Tools/Drives/Writer/v1.0"));
  // Must hold before the first entry is read. It also shows that the kill left something for the
  // next start to remove.
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(0u, left[0].rfind(".staging-", 0)) << left[0];
  // Any start does the cleaning; a plain list is enough, and it must still offer the version as
  // new.
  ASSERT_EQ(kCliOk, Cli({"--list"})) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find("  Writer: v1.0 (New)\n"));
  EXPECT_TRUE(WriterFolder().empty());

  ASSERT_EQ(kCliOk, Cli({"--install", "Drives/Writer"})) << err_.str();
  // The full size of the last big file shows that the second install unpacked everything and did
  // not reuse the broken rest.
  EXPECT_EQ(20000u, fs::file_size(app_ / "Tools/Drives/Writer/v1.0/data/big3"));
}

// What a process killed in the middle of an install leaves is gone after
// the next start.
TEST_F(CliTest, TheNextStartRemovesWhatADeadInstallLeft) {
  // Has the name prefix that a real install uses for its staging folder, with a partial archive
  // and a partial tree inside.
  const fs::path staging = app_ / "Tools/Drives/Writer/.staging-Ab12Cd";
  fs::create_directories(staging / "tree/bin");
  WriteFile(staging / "tool.zip", "half an archive");
  WriteFile(staging / "tree/bin/run.sh", "half a tool");
  ASSERT_EQ(kCliOk, Cli({"--list"}));
  // The leftover must not be taken for an installed version, so the tool is still shown as new.
  EXPECT_NE(std::string::npos, out_.str().find("  Writer: v1.0 (New)\n"));
  EXPECT_TRUE(WriterFolder().empty());
}

}  // namespace
}  // namespace toolharbor
