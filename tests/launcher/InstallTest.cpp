/*
 * Runs the install flow against a fake host and real folders: a test builds a zip archive,
 * installToolVersion fetches it through the host, unpacks it in a staging folder, checks the
 * program's signature and moves the result into the version folder. The tests then compare the
 * outcome, the texts the host was shown and the tree on disk. Refusals, cancels and a killed
 * process must not leave a version folder, and the cleaning at start removes what a dead process
 * left. The later tests cover that cleaning, the size limit and the check of folder names on their
 * own.
 */
#include "Install.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LauncherTestSupport.h"
#include "Staging.h"
#include "TempDir.h"

#include <cerrno>
#include <chrono>
#include <set>
#include <thread>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;
using thtest::ReadFile;
using thtest::UnixFile;
using thtest::UnixFolder;
using thtest::WriteFile;
using thtest::ZipItem;

// Records what the install flow shows; its download copies a local file and
// its answers to questions come from a queue (no when it is empty).
class FakeHost : public InstallHost {
 public:
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void SetProgress(int percent) override { progress.push_back(percent); }
  // The url is a local path here. For a missing file file_size returns the largest possible value,
  // which is above the cap, so the function reports failure without a separate check. The cap is
  // noted first, so tests can read it after a refusal too.
  bool Download(const std::string& url, const fs::path& file, std::uint64_t maxBytes) override {
    downloadedInto = file;
    caps.push_back(maxBytes);
    std::error_code ec;
    if (fs::file_size(url, ec) > maxBytes)
      return false;
    return fs::copy_file(url, file, fs::copy_options::overwrite_existing, ec);
  }
  void ShowStopMessage(const std::string& text) override { messages.push_back(text); }
  bool Confirm(const std::string& question) override {
    questions.push_back(question);
    if (answers.empty())
      return false;
    // Each answer serves one question, so a test has to refill the queue before the next install.
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<bool> answers;
  std::vector<std::uint64_t> caps;
  fs::path downloadedInto;
};

// A real script that ends with 0, because one test launches the installed program.
constexpr char kProgram[] = "#!/bin/sh\nexit 0\n";

class InstallFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The url is the path of the archive that Install writes, which FakeHost::Download then
    // copies.
    tool_ = ToolRecord{"L", "T", "d", "1.0", (archives_ / "tool.zip").string(), "i", "sub/a.exe"};
    settings_.trustedKeys = {ParsePublicKey(publisher_.PublicKeyLine()).value()};
  }
  void TearDown() override {
    // Whatever the archive held, nothing may appear outside the tool folder,
    // and no staging folder outlives an install.
    for (const std::string& name : thtest::ListTree(root())) {
      // rfind with position 0 is a prefix test: Tools/L/T/v1.0/sub/ passes, while a file directly
      // under the root does not.
      const bool allowed = name == "Tools/" || name == "Tools/L/" || name == "Tools/L/T/" ||
                           name.rfind("Tools/L/T/v", 0) == 0 ||
                           name.rfind("Tools/L/T/.v", 0) == 0 || allowedOutside_.count(name) != 0;
      EXPECT_TRUE(allowed) << "left behind: " << name;
    }
  }
  const fs::path& root() const { return sandbox_.path(); }
  fs::path tools() const { return root() / "Tools/L/T"; }
  fs::path version() const { return tools() / "v1.0"; }
  std::vector<std::string> VersionTree() const { return thtest::ListTree(version()); }
  // The tool's program and its signature, in a top folder.
  std::vector<ZipItem> SignedTool(const std::string& program = kProgram) const {
    // The signature covers the given program text, so a caller may pass another program and still
    // get a valid one. Its comment ties it to tool L/T in version v1.0; the wrapping Top/ does not
    // appear in the installed folder.
    return {
        UnixFolder("Top/"), UnixFolder("Top/sub/"), UnixFile("Top/sub/a.exe", program, 0100755),
        UnixFile("Top/sub/a.exe.minisig", publisher_.Sign(program, "tool=L/T/v1.0\tfile=a.exe"))};
  }
  // Writes the archive anew on each call, so one test can install different contents one after
  // another. The label's " (New)" is not part of the folder name, which is v1.0.
  InstallResult Install(const std::vector<ZipItem>& items) {
    thtest::WriteZip(archives_ / "tool.zip", items);
    return installToolVersion(host_, root(), tool_, "v1.0 (New)", settings_);
  }

  fqtest::TempDir sandbox_;
  // Kept apart from sandbox_, so the archives do not show up in the listing that TearDown checks.
  fqtest::TempDir archives_;
  thtest::Publisher publisher_;
  ToolRecord tool_;
  InstallSettings settings_;
  FakeHost host_;
  std::set<std::string> allowedOutside_;
};

TEST_F(InstallFlowTest, ASignedVersionAppearsWholeWithOneRename) {
  std::vector<ZipItem> items = SignedTool();
  items.push_back(UnixFile("Top/b.dll", "dll"));
  const InstallResult result = Install(items);
  ASSERT_EQ(InstallOutcome::kInstalled, result.outcome) << result.detail;
  EXPECT_FALSE(result.withoutSignature);
  EXPECT_EQ((std::vector<std::string>{"b.dll", "sub/", "sub/a.exe", "sub/a.exe.minisig"}),
            VersionTree());
  EXPECT_TRUE(programExists(root(), tool_, "v1.0"));
  // The archive went to a staging folder beside the version folder, which
  // is gone again.
  EXPECT_EQ(tools(), host_.downloadedInto.parent_path().parent_path());
  EXPECT_TRUE(isStagingName(host_.downloadedInto.parent_path().filename().string()));
  EXPECT_EQ((std::vector<std::string>{"v1.0"}), listInstalledVersions(root(), tool_));
  EXPECT_EQ("Download complete !", host_.statuses.back());
  // The progress bar goes back to 0 at the end instead of staying full.
  EXPECT_EQ(0, host_.progress.back());
  EXPECT_TRUE(host_.questions.empty());
  EXPECT_TRUE(host_.messages.empty());

  // Installing it again does nothing.
  EXPECT_EQ(InstallOutcome::kAlreadyInstalled, Install(items).outcome);
}

// Every way an archive can fail leaves the tool folder as it was.
TEST_F(InstallFlowTest, EveryRefusalLeavesNothingBehind) {
  std::vector<ZipItem> damaged = SignedTool();
  damaged.push_back(UnixFile("Top/crc.bin", std::string(100, 'z')));
  // A raw entry is written with the header values given here. Method 0 means stored and the
  // declared size matches the 100 bytes, which leaves the CRC as the only wrong value.
  damaged.back().raw = true;
  damaged.back().method = 0;
  damaged.back().crc = 1;
  damaged.back().declaredSize = 100;
  std::vector<ZipItem> large = SignedTool();
  // Unpacked it passes the limit of 65536, but as a run of one letter it compresses to far less.
  // The archive has to stay below the limit, or FakeHost::Download would refuse it first and the
  // outcome would be kDownloadFailed.
  large.push_back(UnixFile("Top/large.bin", std::string(70000, 'l')));
  const struct {
    const char* name;
    std::vector<ZipItem> items;
    std::string rawBytes;  // used instead of `items` when set
    std::string detail;
  } cases[] = {
      {"a CRC failure", damaged, "", "damaged data (size or CRC-32 differs): Top/crc.bin"},
      {"beyond the install limit", large, "", "larger than the install limit"},
      {"no program",
       {UnixFolder("Top/"), UnixFile("Top/readme", "r")},
       "",
       "the archive holds no sub/a.exe"},
      {"no entries", {}, "", "the archive holds no sub/a.exe"},
      {"not a zip", {}, "this is no zip archive", "not a zip archive, or a damaged one"},
  };
  settings_.maxInstallBytes = 65536;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.statuses.clear();
    // An empty rawBytes selects items, so the case without entries still writes a proper archive
    // that merely holds nothing.
    if (c.rawBytes.empty()) {
      thtest::WriteZip(archives_ / "tool.zip", c.items);
    } else {
      WriteFile(archives_ / "tool.zip", c.rawBytes);
    }
    const InstallResult result = installToolVersion(host_, root(), tool_, "v1.0 (New)", settings_);
    EXPECT_EQ(InstallOutcome::kFailed, result.outcome);
    EXPECT_EQ(c.detail, result.detail);
    EXPECT_EQ("Install fail: " + c.detail, host_.statuses.back());
    EXPECT_TRUE(thtest::ListTree(tools()).empty());
    // The archive's download had the same limit.
    EXPECT_EQ(65536u, host_.caps.back());
  }
}

TEST_F(InstallFlowTest, AFailedDownloadLeavesNothingBehind) {
  // Nothing was written at this path, so FakeHost::Download returns false.
  tool_.url = (archives_ / "missing.zip").string();
  EXPECT_EQ(InstallOutcome::kDownloadFailed,
            installToolVersion(host_, root(), tool_, "v1.0 (New)", settings_).outcome);
  EXPECT_EQ("Download fail !", host_.statuses.back());
  EXPECT_TRUE(thtest::ListTree(tools()).empty());
}

TEST_F(InstallFlowTest, ACancelStopsTheDownloadOrTheUnpackingWithNothingLeft) {
  // Cancels while downloading (at -1) or before unpacking entry `at`.
  class CancellingHost : public FakeHost {
   public:
    explicit CancellingHost(int at) : at_(at) {}
    bool Download(const std::string& url, const fs::path& file, std::uint64_t maxBytes) override {
      // The flag is raised and the download fails as well. The flow must look at the flag, or it
      // would report kDownloadFailed instead of kCancelled.
      if (at_ < 0) {
        cancel_ = true;
        return false;
      }
      return FakeHost::Download(url, file, maxBytes);
    }
    void Unpacking(std::uint64_t index, std::uint64_t count) override {
      FakeHost::Unpacking(index, count);
      if (static_cast<int>(index) == at_)
        cancel_ = true;
    }
    // The flow gets a pointer into the host, so the host has to outlive the install.
    const std::atomic<bool>* CancelFlag() const override { return &cancel_; }

   private:
    int at_;
    std::atomic<bool> cancel_{false};
  };
  thtest::WriteZip(archives_ / "tool.zip", SignedTool());
  // SignedTool has four entries: -1 cancels during the download, 1 early in the unpacking and 3
  // near its end, when the program has already been unpacked.
  for (int at : {-1, 1, 3}) {
    SCOPED_TRACE(at);
    CancellingHost host(at);
    EXPECT_EQ(InstallOutcome::kCancelled,
              installToolVersion(host, root(), tool_, "v1.0 (New)", settings_).outcome);
    EXPECT_EQ("Cancelled !", host.statuses.back());
    EXPECT_TRUE(thtest::ListTree(tools()).empty());
  }
}

TEST_F(InstallFlowTest, AVersionFolderWithoutItsProgramIsReplaced) {
  // The folder exists but sub/a.exe does not, so the version does not count as installed and the
  // flow goes on. That leftover.txt is gone afterwards shows that the folder is replaced, not
  // merged.
  fs::create_directories(version() / "sub");
  WriteFile(version() / "leftover.txt", "from a failed install");
  EXPECT_FALSE(programExists(root(), tool_, "v1.0"));
  ASSERT_EQ(InstallOutcome::kInstalled, Install(SignedTool()).outcome);
  EXPECT_EQ((std::vector<std::string>{"sub/", "sub/a.exe", "sub/a.exe.minisig"}), VersionTree());
}

TEST_F(InstallFlowTest, AFileThatCannotBeDeletedStopsTheFlow) {
  std::vector<ZipItem> items = SignedTool();
  // The archive names Top/keep.txt twice, and the hook below refuses to delete a file of that
  // name. The hook answers with an errno value, here EACCES.
  items.push_back(UnixFile("Top/keep.txt", "new"));
  items.push_back(UnixFile("Top/keep.txt", "second copy, not lifted"));
  settings_.deleteFile = [](const fs::path& file) {
    return file.filename() == "keep.txt" ? EACCES : DeleteFileDefault(file);
  };
  EXPECT_EQ(InstallOutcome::kStopped, Install(items).outcome);
  ASSERT_EQ(1u, host_.messages.size());
  // The message must give the path inside the staging folder's tree and the system's text for the
  // error, so the user can see which file is stuck and why.
  EXPECT_NE(std::string::npos, host_.messages[0].find("/tree/Top/keep.txt"));
  EXPECT_NE(std::string::npos, host_.messages[0].find(std::generic_category().message(EACCES)));
  EXPECT_TRUE(thtest::ListTree(tools()).empty());
}

TEST_F(InstallFlowTest, AnOlderVersionFolderStaysAndBothAreListed) {
  fs::create_directories(tools() / "v0.9/sub");
  WriteFile(tools() / "v0.9/sub/a.exe", "old");
  EXPECT_EQ(InstallOutcome::kInstalled, Install(SignedTool()).outcome);
  EXPECT_EQ("old", ReadFile(tools() / "v0.9/sub/a.exe"));
  std::vector<std::string> installed = listInstalledVersions(root(), tool_);
  // Compared as sets, since the order of the installed versions is not what this test is about.
  EXPECT_EQ((std::set<std::string>{"v0.9", "v1.0"}),
            std::set<std::string>(installed.begin(), installed.end()));
  // The catalogue's v1.0 is already installed, so it does not add a third entry to v0.9 and v1.0.
  EXPECT_EQ(2u, buildVersionList(installed, tool_).size());
}

TEST_F(InstallFlowTest, AProgramWithoutAValidSignatureIsInstalledOnlyWhenTheUserSaysYes) {
  const std::vector<ZipItem> unsignedTool = {UnixFolder("Top/"), UnixFolder("Top/sub/"),
                                             UnixFile("Top/sub/a.exe", kProgram, 0100755)};
  // A new Publisher has its own key, which is not in trustedKeys, so a correct signature is still
  // refused.
  const std::vector<ZipItem> strangerSigned = {
      UnixFolder("Top/"), UnixFolder("Top/sub/"), UnixFile("Top/sub/a.exe", kProgram, 0100755),
      UnixFile("Top/sub/a.exe.minisig", thtest::Publisher().Sign(kProgram, "tool=L/T/v1.0"))};
  // The right key over the right bytes, but the signed comment names v0.9. This keeps an older
  // signature from vouching for a new version.
  const std::vector<ZipItem> signedForAnother = {
      UnixFolder("Top/"), UnixFolder("Top/sub/"), UnixFile("Top/sub/a.exe", kProgram, 0100755),
      UnixFile("Top/sub/a.exe.minisig", publisher_.Sign(kProgram, "tool=L/T/v0.9"))};
  for (const auto& items : {unsignedTool, strangerSigned, signedForAnother}) {
    // Refilled in each round because Confirm uses the answer up. The questions are cleared at the
    // end of the round, so the comparison finds exactly one.
    host_.answers = {false};
    const InstallResult declined = Install(items);
    EXPECT_EQ(InstallOutcome::kDeclined, declined.outcome);
    EXPECT_EQ((std::vector<std::string>{kUnsignedQuestion}), host_.questions);
    EXPECT_EQ("Not installed: " + declined.detail, host_.statuses.back());
    EXPECT_TRUE(thtest::ListTree(tools()).empty());
    host_.questions.clear();
  }
  // The queue is empty by now, so Confirm answers no and the detail gives the reason the signature
  // was not accepted.
  EXPECT_EQ("signed by an untrusted key", Install(strangerSigned).detail);
  EXPECT_EQ("signed for another tool or version", Install(signedForAnother).detail);

  host_.answers = {true};
  const InstallResult installed = Install(unsignedTool);
  ASSERT_EQ(InstallOutcome::kInstalled, installed.outcome) << installed.detail;
  EXPECT_TRUE(installed.withoutSignature);
  EXPECT_TRUE(installedWithoutSignature(root(), tool_, "v1.0"));
  // Put there by hand without a recorded consent, so this version is listed without the
  // "(unsigned)" suffix.
  fs::create_directories(tools() / "v0.9/sub");
  WriteFile(tools() / "v0.9/sub/a.exe", "signed elsewhere");
  std::vector<std::string> entries = versionListEntries(root(), tool_);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ((std::vector<std::string>{"v0.9", "v1.0 (unsigned)"}), entries);
  EXPECT_EQ("v1.0", versionFolderOf("v1.0 (unsigned)"));

  // It starts as the very program consented to, and not once changed.
  const std::vector<MinisignPublicKey>& keys = settings_.trustedKeys;
  LaunchResult launched = launchTool(root(), tool_, "v1.0 (unsigned)", keys);
  EXPECT_EQ(LaunchOutcome::kStarted, launched.outcome) << launched.detail;
  EXPECT_TRUE(launched.withoutSignature);
  // Only the exit code differs, so the file keeps its length: consent belongs to the content of
  // the program, and comparing sizes would not notice the change.
  WriteFile(version() / "sub/a.exe", "#!/bin/sh\nexit 1\n");
  launched = launchTool(root(), tool_, "v1.0 (unsigned)", keys);
  EXPECT_EQ(LaunchOutcome::kRefused, launched.outcome);
  EXPECT_EQ(SignatureCheck::kNoSignatureFile, launched.check);
}

// A signed install over a version once installed without a signature takes
// the consent back.
TEST_F(InstallFlowTest, ASignedInstallRemovesAnEarlierConsent) {
  host_.answers = {true};
  ASSERT_EQ(InstallOutcome::kInstalled, Install({UnixFolder("Top/"), UnixFolder("Top/sub/"),
                                                 UnixFile("Top/sub/a.exe", kProgram, 0100755)})
                                            .outcome);
  // With the program still in place the second install would end as kAlreadyInstalled and never
  // reach the signature.
  fs::remove(version() / "sub/a.exe");
  ASSERT_EQ(InstallOutcome::kInstalled, Install(SignedTool()).outcome);
  EXPECT_FALSE(installedWithoutSignature(root(), tool_, "v1.0"));
  EXPECT_EQ((std::vector<std::string>{"v1.0"}), versionListEntries(root(), tool_));
}

// The process dies in the middle of unpacking, at a chosen entry: no version
// folder appears, and the next start removes what it left.
TEST_F(InstallFlowTest, KilledDuringUnpackLeavesNoVersionAndTheNextStartCleansUp) {
  std::vector<ZipItem> items = SignedTool();
  // Eight entries after the four of SignedTool, so the kill at index 6 comes after the program is
  // unpacked and with more entries still to go.
  for (int k = 0; k < 8; ++k)
    items.push_back(UnixFile("Top/data" + std::to_string(k), std::string(10000, 'd')));
  thtest::WriteZip(archives_ / "tool.zip", items);

  class DyingHost : public FakeHost {
   public:
    void Unpacking(std::uint64_t index, std::uint64_t) override {
      // SIGKILL cannot be caught, so no destructor runs and the staging folder stays, as after a
      // crash or a power cut.
      if (index == 6)
        ::raise(SIGKILL);
    }
  };
  // The child works on a copy of the fixture's memory but on the same folders, so the parent can
  // judge the result only from the disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // If the kill does not happen, _exit ends the child without running destructors. The copied
    // TempDir members would otherwise clear folders the parent still uses. The parent then fails
    // at WIFSIGNALED.
    DyingHost host;
    installToolVersion(host, root(), tool_, "v1.0 (New)", settings_);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGKILL, WTERMSIG(status));

  EXPECT_FALSE(fs::exists(version()));
  EXPECT_TRUE(listInstalledVersions(root(), tool_).empty());
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tools()))
    left.push_back(entry.path().filename().string());
  // Must stop the test on failure, because left[0] is used from here on.
  ASSERT_EQ(1u, left.size());
  EXPECT_TRUE(isStagingName(left[0]));
  // The program is already complete in the staging tree, yet no version is listed: a version
  // exists only once the whole tree has been moved.
  EXPECT_TRUE(fs::exists(tools() / left[0] / "tree/sub/a.exe"));

  {
    // A staging folder whose owner still runs is left alone.
    int error = 0;
    const std::unique_ptr<StagingFolder> running = StagingFolder::Create(tools(), error);
    ASSERT_TRUE(running) << error;
    WriteFile(running->archive(), "downloading");
    const CleanResult cleaned = cleanDataFolder(root());
    // Two staging folders exist at this point, and only the one whose owner died is counted and
    // removed.
    EXPECT_EQ(1, cleaned.stagingFolders);
    EXPECT_FALSE(fs::exists(tools() / left[0]));
    EXPECT_EQ("downloading", ReadFile(running->archive()));
  }
  // The end of the block destroyed the running StagingFolder, which takes its folder with it.
  EXPECT_TRUE(thtest::ListTree(tools()).empty());
  EXPECT_EQ(InstallOutcome::kInstalled, Install(SignedTool()).outcome);
}

TEST(StartCleaning, RemovesLeftoverDownloadsOnlyOnceNobodyWritesThem) {
  fqtest::TempDir root;
  fs::create_directories(root / "Tools/L/T");
  // Leftover names are a dot, eight letters or digits and .tmp, both in the root and in a tool's
  // folder.
  const std::vector<fs::path> files = {root / ".abcdEF12.tmp", root / "Tools/L/T/.x1y2z3w4.tmp",
                                       root / "Tools/L/T/.Q1w2E3r4.tmp"};
  for (const fs::path& file : files)
    WriteFile(file, "part of a download");
  // Names that only look alike, and files of a running download, stay.
  WriteFile(root / "Tools/L/T/.abcdefgh.tmpx", "kept");
  WriteFile(root / "Tools/L/T/abcdefgh1.tmp", "kept");
  WriteFile(root / "Tools/L/T/.abc-efgh.tmp", "kept");
  // Age tells an abandoned download from a running one. The first two files are set back ten
  // minutes; the third keeps its fresh time and has to survive, which gives the count of 2.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  fs::last_write_time(files[0], old);
  fs::last_write_time(files[1], old);
  const CleanResult cleaned = cleanDataFolder(root.path());
  EXPECT_EQ(2, cleaned.temporaryFiles);
  EXPECT_EQ(0, cleaned.stagingFolders);
  EXPECT_EQ((std::vector<std::string>{"Tools/", "Tools/L/", "Tools/L/T/", "Tools/L/T/.Q1w2E3r4.tmp",
                                      "Tools/L/T/.abc-efgh.tmp", "Tools/L/T/.abcdefgh.tmpx",
                                      "Tools/L/T/abcdefgh1.tmp"}),
            thtest::ListTree(root.path()));
}

TEST(InstallLimit, IsTheSettingButLeavesAMarginOfFreeSpace) {
  // The limit is the smaller of the setting and the free space less the margin. With margin + 1000
  // bytes free it is 1000; with only 1000 free it is 0, where a plain unsigned subtraction would
  // wrap round to a huge number.
  const struct {
    std::uint64_t setting;
    std::uint64_t free;
    std::uint64_t limit;
  } cases[] = {
      {kDefaultMaxInstallBytes, 100ull << 30, kDefaultMaxInstallBytes},
      {kDefaultMaxInstallBytes, kFreeSpaceMargin + 1000, 1000},
      {kDefaultMaxInstallBytes, kFreeSpaceMargin, 0},
      {kDefaultMaxInstallBytes, 1000, 0},
      {5000, 100ull << 30, 5000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.limit, InstallByteLimit(c.setting, c.free)) << c.setting << " " << c.free;
  fqtest::TempDir dir;
  // This overload takes the free space from the folder's disk. A folder that does not exist gives
  // 0, so nothing could be installed there.
  EXPECT_GT(InstallByteLimit(kDefaultMaxInstallBytes, dir.path()), 0u);
  EXPECT_EQ(0u, InstallByteLimit(kDefaultMaxInstallBytes, dir / "absent"));
}

TEST(InstallFlow, RefusesAVersionFolderThatIsNotAPlainName) {
  fqtest::TempDir sandbox;
  // Counts each of the calls it overrides. Download and Confirm return true, so the host itself
  // never gives the flow a reason to stop.
  struct NoHost : InstallHost {
    void SetStatus(const std::string&) override { ++calls; }
    void SetProgress(int) override { ++calls; }
    bool Download(const std::string&, const fs::path&, std::uint64_t) override {
      return ++calls > 0;
    }
    void ShowStopMessage(const std::string&) override { ++calls; }
    bool Confirm(const std::string&) override { return ++calls > 0; }
    int calls = 0;
  } host;
  // Below Tools/L/T the folder v1/../../../../escape would resolve to escape directly under the
  // root, outside Tools.
  ToolRecord tool{"L", "T", "", "1/../../../../escape", "u", "", "a.exe"};
  EXPECT_EQ(InstallOutcome::kNothing,
            installToolVersion(host, sandbox.path(), tool, versionLabel(tool) + " (New)").outcome);
  // The version is valid again, so the tool name ".." alone must cause the second refusal.
  tool.version = "1.0";
  tool.name = "..";
  EXPECT_EQ(InstallOutcome::kNothing,
            installToolVersion(host, sandbox.path(), tool, "v1.0").outcome);
  // The names are checked before the host is used at all: no status, no download and no folder.
  EXPECT_EQ(0, host.calls);
  EXPECT_TRUE(thtest::ListTree(sandbox.path()).empty());
}

}  // namespace
}  // namespace toolharbor
