#include "Minisign.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "LauncherTestSupport.h"
#include "TempDir.h"

#include <fstream>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;
using thtest::ReadFile;
using thtest::WriteFile;

// Keys and signatures made by the minisign command for each test.
class MinisignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, thtest::Run({"minisign", "-G", "-p", "pub", "-s", "sec", "-W"}, dir_.path()));
    ASSERT_EQ(0, thtest::Run({"minisign", "-G", "-p", "other.pub", "-s", "other.sec", "-W"},
                             dir_.path()));
    WriteFile(dir_ / "tool", "#!/bin/sh\necho tool\n");
    ASSERT_EQ(0, thtest::Run({"minisign", "-S", "-s", "sec", "-m", "tool"}, dir_.path()));
  }
  MinisignPublicKey Key(const char* file) {
    std::optional<MinisignPublicKey> key = ParsePublicKey(ReadFile(dir_ / file));
    EXPECT_TRUE(key);
    return key.value_or(MinisignPublicKey{});
  }
  SignatureCheck Verify(const std::vector<MinisignPublicKey>& keys) {
    int fd = ::open((dir_ / "tool").c_str(), O_RDONLY | O_CLOEXEC);
    SignatureCheck check = VerifyProgram(fd, dir_ / "tool", keys);
    ::close(fd);
    return check;
  }
  fqtest::TempDir dir_;
};

TEST_F(MinisignTest, AcceptsTheSignatureOfATrustedKey) {
  EXPECT_EQ(SignatureCheck::kOk, Verify({Key("other.pub"), Key("pub")}));
  // The bare key line works as well as the whole file.
  std::string file = ReadFile(dir_ / "pub");
  std::string line = file.substr(file.find('\n') + 1);
  std::optional<MinisignPublicKey> bare = ParsePublicKey(line);
  ASSERT_TRUE(bare);
  EXPECT_EQ(SignatureCheck::kOk, Verify({*bare}));
  // The key id reads as minisign prints it in the key's comment.
  EXPECT_NE(std::string::npos, file.find("public key " + KeyIdText(bare->keyId) + "\n"));
}

TEST(MinisignKeyId, PrintsLikeMinisignWithoutLeadingZeros) {
  EXPECT_EQ("1", KeyIdText({1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ("FF0000000000000A", KeyIdText({0x0A, 0, 0, 0, 0, 0, 0, 0xFF}));
  EXPECT_EQ("0", KeyIdText({}));
}

TEST_F(MinisignTest, RefusesAModifiedFile) {
  WriteFile(dir_ / "tool", "#!/bin/sh\necho evil\n");
  EXPECT_EQ(SignatureCheck::kBadSignature, Verify({Key("pub")}));
}

TEST_F(MinisignTest, RefusesAnUnknownKey) {
  EXPECT_EQ(SignatureCheck::kUnknownKey, Verify({Key("other.pub")}));
  EXPECT_EQ(SignatureCheck::kUnknownKey, Verify({}));
}

TEST_F(MinisignTest, RefusesAMissingSignature) {
  fs::remove(dir_ / "tool.minisig");
  EXPECT_EQ(SignatureCheck::kNoSignatureFile, Verify({Key("pub")}));
}

TEST_F(MinisignTest, RefusesACorruptedTrustedComment) {
  std::string sig = ReadFile(dir_ / "tool.minisig");
  const std::string label = "\ntrusted comment: ";
  const std::size_t found = sig.find(label);
  ASSERT_NE(found, std::string::npos);
  sig.insert(found + label.size(), 1, 'x');
  WriteFile(dir_ / "tool.minisig", sig);
  EXPECT_EQ(SignatureCheck::kBadTrustedComment, Verify({Key("pub")}));
}

TEST_F(MinisignTest, RefusesTheLegacyAlgorithm) {
  ASSERT_EQ(0, thtest::Run({"minisign", "-S", "-l", "-s", "sec", "-m", "tool"}, dir_.path()));
  EXPECT_EQ(SignatureCheck::kLegacyAlgorithm, Verify({Key("pub")}));
}

TEST_F(MinisignTest, RefusesAKeyUsedAsASignatureAndGarbage) {
  std::string sig = ReadFile(dir_ / "tool.minisig");
  EXPECT_TRUE(ParseSignature(sig));
  EXPECT_FALSE(ParseSignature(ReadFile(dir_ / "pub")));
  EXPECT_FALSE(ParsePublicKey(sig));
  EXPECT_FALSE(ParseSignature(""));
  EXPECT_FALSE(ParsePublicKey("RWQ"));
  EXPECT_FALSE(ParsePublicKey("untrusted comment: x\nRWQ!!!!\n"));
  std::string damaged = sig;
  damaged[damaged.find('\n') + 5] = '*';
  EXPECT_FALSE(ParseSignature(damaged));
}

TEST(DecodeBase64, IsStrict) {
  EXPECT_EQ((std::vector<unsigned char>{'a', 'b', 'c'}), DecodeBase64("YWJj"));
  EXPECT_EQ((std::vector<unsigned char>{'a', 'b'}), DecodeBase64("YWI="));
  EXPECT_EQ((std::vector<unsigned char>{'a'}), DecodeBase64("YQ=="));
  EXPECT_FALSE(DecodeBase64("YQ="));
  EXPECT_FALSE(DecodeBase64("Y=Q="));
  EXPECT_FALSE(DecodeBase64("YW J"));
}

}  // namespace
}  // namespace toolharbor
