/*
 * Tests launchTool with real files and real minisign signatures below a temporary folder. The
 * fixture makes a fresh key pair, and a test writes a file into the tool's bin folder, signs it
 * where needed and compares the outcome of a launch. A started program shows itself through a
 * marker file that the test polls for. Signing has to follow the last write to a file, because its
 * signature covers the contents.
 */
#include "Install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "LauncherTestSupport.h"
#include "TempDir.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;
using thtest::ReadFile;
using thtest::WriteFile;

// Waits for a file that a started process writes.
std::string WaitForFile(const fs::path& file) {
  // 200 rounds of 50 ms wait about ten seconds; after that the empty result fails the caller's
  // comparison instead of hanging the test.
  for (int i = 0; i < 200; ++i) {
    std::string text = ReadFile(file);
    // The final newline marks a complete text, so an empty or half-written file is read again.
    if (!text.empty() && text.back() == '\n')
      return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // -W makes a key without a password, so neither this command nor a later signing asks for one.
    ASSERT_EQ(0, thtest::Run({"minisign", "-G", "-p", "pub", "-s", "sec", "-W"}, keys_.path()));
    key_ = ParsePublicKey(ReadFile(keys_ / "pub")).value();
    folder_ = sandbox_ / "Tools/L/T/v1.0/bin";
    fs::create_directories(folder_);
  }
  void Sign(const fs::path& file, const std::string& binding = "tool=L/T/v1.0") {
    ASSERT_EQ(0, thtest::Run({"minisign", "-S", "-s", (keys_ / "sec").string(), "-m", file, "-t",
                              binding + "\tfile=" + file.filename().string()}));
  }
  void MakeProgram(const std::string& name, const std::string& body, bool executable) {
    // The record uses a backslash while the file lies in bin/ on disk, so a launch finds it only
    // if the backslash is taken as a separator.
    tool_.exeName = "bin\\" + name;
    WriteFile(folder_ / name, body);
    fs::permissions(folder_ / name, fs::perms(executable ? 0755 : 0644));
  }
  LaunchResult Launch(const std::string& entry = "v1.0") {
    return launchTool(sandbox_.path(), tool_, entry, {key_});
  }

  fqtest::TempDir sandbox_;
  fqtest::TempDir keys_;
  fs::path folder_;
  MinisignPublicKey key_;
  // L, T and 1.0 must agree with the path in SetUp and the default binding in Sign.
  ToolRecord tool_{"L", "T", "", "1.0", "", "", ""};
};

TEST_F(LaunchTest, StartsASignedProgramInTheLaunchersFolder) {
  const fs::path marker = sandbox_ / "marker";
  // The script writes a .tmp file and renames it, so the marker appears complete or not at all.
  MakeProgram("run.sh",
              "#!/bin/sh\npwd > '" + marker.string() + ".tmp'\nmv '" + marker.string() + ".tmp' '" +
                  marker.string() + "'\n",
              true);
  Sign(folder_ / "run.sh");
  // Folder and signature both say v1.0, so this start also shows that the " (New)" suffix is not
  // part of the version.
  LaunchResult result = Launch("v1.0 (New)");
  ASSERT_EQ(LaunchOutcome::kStarted, result.outcome) << result.detail;
  EXPECT_EQ(fs::current_path().string() + "\n", WaitForFile(marker));
}

TEST_F(LaunchTest, RefusesWhatDoesNotVerify) {
  MakeProgram("run.sh", "#!/bin/sh\nexit 0\n", true);
  LaunchResult result = Launch();
  EXPECT_EQ(LaunchOutcome::kRefused, result.outcome);
  EXPECT_EQ(SignatureCheck::kNoSignatureFile, result.check);

  Sign(folder_ / "run.sh");
  // One changed character after signing is enough to make the signature bad.
  WriteFile(folder_ / "run.sh", "#!/bin/sh\nexit 1\n");
  result = Launch();
  EXPECT_EQ(LaunchOutcome::kRefused, result.outcome);
  EXPECT_EQ(SignatureCheck::kBadSignature, result.check);

  // A program signed for another tool or version, swapped in, is refused.
  for (const char* other : {"tool=L/T/v0.9", "tool=L/Other/v1.0"}) {
    // Signing again covers the current contents, so the signature itself is good and the binding
    // alone is wrong.
    Sign(folder_ / "run.sh", other);
    result = Launch();
    EXPECT_EQ(LaunchOutcome::kRefused, result.outcome) << other;
    EXPECT_EQ(SignatureCheck::kWrongTool, result.check) << other;
    EXPECT_EQ("signed for another tool or version", result.detail);
  }
}

TEST_F(LaunchTest, OpensOtherFilesWithXdgOpenAsOneArgument) {
  const fs::path marker = sandbox_ / "marker";
  fs::create_directories(sandbox_ / "path");
  WriteFile(sandbox_ / "path/xdg-open", "#!/bin/sh\necho \"$#:$1\" > '" + marker.string() + "'\n");
  fs::permissions(sandbox_ / "path/xdg-open", fs::perms(0755));
  // A shell would split this name at the space and semicolon and run the touch, which would leave
  // a file named pwned.
  const std::string name = "read me; $(touch pwned).txt";
  MakeProgram(name, "notes", false);
  Sign(folder_ / name);

  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ((sandbox_ / "path").string() + ":" + oldPath).c_str(), 1);
  LaunchResult result = Launch();
  // PATH is restored before the assertion, which may leave the test early.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(LaunchOutcome::kStarted, result.outcome) << result.detail;
  EXPECT_EQ("1:" + (folder_ / name).string() + "\n", WaitForFile(marker));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(LaunchTest, DoesNothingForMissingOrUnusableTools) {
  tool_.exeName = "bin\\absent";
  EXPECT_EQ(LaunchOutcome::kMissing, Launch().outcome);
  // This path climbs out of the version folder, so it gives kNothing, unlike the absent file
  // above, which gives kMissing.
  tool_.exeName = "..\\..\\x";
  EXPECT_EQ(LaunchOutcome::kNothing, Launch().outcome);
  tool_.exeName = "bin\\absent";
  EXPECT_EQ(LaunchOutcome::kNothing, Launch("..").outcome);
  EXPECT_EQ(LaunchOutcome::kNothing, Launch("v1/../../x").outcome);
}

}  // namespace
}  // namespace toolharbor
