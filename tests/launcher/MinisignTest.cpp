/*
 * Tests the parsing of minisign keys and signatures and the verdicts of VerifyProgram. The fixture
 * lets the minisign command make two key pairs and sign a small script with a trusted comment
 * naming a tool and version. A test then changes the script, its signature, the accepted keys or
 * the expected binding and checks which verdict results. Key ids, comment matching and base64 are
 * tested on fixed values without the fixture.
 */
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
    // This second pair signs nothing, so other.pub serves as a well-formed key that did not make
    // the signature.
    ASSERT_EQ(0, thtest::Run({"minisign", "-G", "-p", "other.pub", "-s", "other.sec", "-W"},
                             dir_.path()));
    WriteFile(dir_ / "tool", "#!/bin/sh\necho tool\n");
    ASSERT_EQ(0, thtest::Run({"minisign", "-S", "-s", "sec", "-m", "tool", "-t",
                              "tool=LineA/GoodTool/v1.0\tfile=tool"},
                             dir_.path()));
  }
  // Returns a value, so it cannot use ASSERT; a key that fails to parse is reported, and a default
  // one lets the test go on.
  MinisignPublicKey Key(const char* file) {
    std::optional<MinisignPublicKey> key = ParsePublicKey(ReadFile(dir_ / file));
    EXPECT_TRUE(key);
    return key.value_or(MinisignPublicKey{});
  }
  // Passes the open program together with its path, beside which the .minisig file lies. The
  // descriptor stays owned here and is closed after the check.
  SignatureCheck Verify(const std::vector<MinisignPublicKey>& keys,
                        const std::string& binding = "tool=LineA/GoodTool/v1.0") {
    int fd = ::open((dir_ / "tool").c_str(), O_RDONLY | O_CLOEXEC);
    SignatureCheck check = VerifyProgram(fd, dir_ / "tool", keys, binding);
    ::close(fd);
    return check;
  }
  fqtest::TempDir dir_;
};

TEST_F(MinisignTest, AcceptsTheSignatureOfATrustedKey) {
  // The signing key comes second, so a check that stopped at the first key would fail here.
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

// A good signature passes only for the tool and version its trusted comment
// names; one made the old way, with minisign's default comment, names none.
TEST_F(MinisignTest, HoldsOnlyForTheToolAndVersionItNames) {
  const MinisignPublicKey key = Key("pub");
  EXPECT_EQ(SignatureCheck::kOk, Verify({key}, ToolBinding("LineA", "GoodTool", "v1.0")));
  // The signature stays good throughout; the cases change the version, the tool or the line, or
  // leave parts out, and each must give kWrongTool.
  for (const char* other : {"tool=LineA/GoodTool/v1.1", "tool=LineA/OtherTool/v1.0",
                            "tool=LineB/GoodTool/v1.0", "tool=LineA/GoodTool", ""}) {
    EXPECT_EQ(SignatureCheck::kWrongTool, Verify({key}, other)) << other;
  }
  EXPECT_STREQ("signed for another tool or version",
               SignatureCheckText(SignatureCheck::kWrongTool));
  // Replaces the signature of the unchanged file with one that has no binding, so the contents
  // verify but no tool is named.
  ASSERT_EQ(0, thtest::Run({"minisign", "-S", "-s", "sec", "-m", "tool"}, dir_.path()));
  EXPECT_EQ(SignatureCheck::kWrongTool, Verify({key}));
}

TEST(TrustedCommentNames, NeedsOneWholeTabSeparatedField) {
  const std::string binding = ToolBinding("Motor Drives", "Tuner", "v1.2");
  EXPECT_EQ("tool=Motor Drives/Tuner/v1.2", binding);
  // The binding must equal a whole field between tabs, at any position. A longer version such as
  // v1.2.1, a trailing space, a prefix as in xtool, or a space in place of the tab makes a
  // different field.
  const struct {
    const char* comment;
    bool names;
  } cases[] = {
      {"tool=Motor Drives/Tuner/v1.2", true},
      {"tool=Motor Drives/Tuner/v1.2\tfile=Tuner.sh", true},
      {"timestamp:1700000000\ttool=Motor Drives/Tuner/v1.2\tfile=Tuner.sh", true},
      {"file=Tuner.sh\ttool=Motor Drives/Tuner/v1.2", true},
      {"tool=Motor Drives/Tuner/v1.2 \tfile=Tuner.sh", false},
      {"tool=Motor Drives/Tuner/v1.2.1", false},
      {"tool=Motor Drives/Tuner/v1.2/extra", false},
      {"xtool=Motor Drives/Tuner/v1.2", false},
      {"tool=Motor Drives/Tuner/v1.2 file=Tuner.sh", false},
      {"timestamp:1700000000\tfile:Tuner.sh\thashed", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.names, TrustedCommentNames(c.comment, binding)) << c.comment;
}

TEST(MinisignKeyId, PrintsLikeMinisignWithoutLeadingZeros) {
  // Id bytes come lowest first, so a leading 1 prints as 1, while 0xFF in the last place becomes
  // the first digits. Zeros inside the number stay, and an id of zeros still prints one digit.
  EXPECT_EQ("1", KeyIdText({1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ("FF0000000000000A", KeyIdText({0x0A, 0, 0, 0, 0, 0, 0, 0xFF}));
  EXPECT_EQ("0", KeyIdText({}));
}

TEST_F(MinisignTest, RefusesAModifiedFile) {
  // The new text is as long as the signed one, so the size cannot give the change away.
  WriteFile(dir_ / "tool", "#!/bin/sh\necho evil\n");
  EXPECT_EQ(SignatureCheck::kBadSignature, Verify({Key("pub")}));
}

TEST_F(MinisignTest, RefusesAnUnknownKey) {
  EXPECT_EQ(SignatureCheck::kUnknownKey, Verify({Key("other.pub")}));
  // With no keys at all, the answer is the same as for a key that is not listed.
  EXPECT_EQ(SignatureCheck::kUnknownKey, Verify({}));
}

TEST_F(MinisignTest, RefusesAMissingSignature) {
  fs::remove(dir_ / "tool.minisig");
  EXPECT_EQ(SignatureCheck::kNoSignatureFile, Verify({Key("pub")}));
}

TEST_F(MinisignTest, RefusesACorruptedTrustedComment) {
  std::string sig = ReadFile(dir_ / "tool.minisig");
  // The leading newline matters: "untrusted comment: " on the first line also contains the words
  // searched for.
  const std::string label = "\ntrusted comment: ";
  const std::size_t found = sig.find(label);
  ASSERT_NE(found, std::string::npos);
  // The signature of the file still fits; what breaks is the second signature, which covers the
  // trusted comment.
  sig.insert(found + label.size(), 1, 'x');
  WriteFile(dir_ / "tool.minisig", sig);
  EXPECT_EQ(SignatureCheck::kBadTrustedComment, Verify({Key("pub")}));
}

TEST_F(MinisignTest, RefusesTheLegacyAlgorithm) {
  // -l signs the file itself without hashing it first. This signature also lacks the binding, so
  // the algorithm is reported ahead of a wrong tool.
  ASSERT_EQ(0, thtest::Run({"minisign", "-S", "-l", "-s", "sec", "-m", "tool"}, dir_.path()));
  EXPECT_EQ(SignatureCheck::kLegacyAlgorithm, Verify({Key("pub")}));
}

TEST_F(MinisignTest, RefusesAKeyUsedAsASignatureAndGarbage) {
  std::string sig = ReadFile(dir_ / "tool.minisig");
  // Shows that the undamaged signature parses, so the refusals below come from the changed input.
  EXPECT_TRUE(ParseSignature(sig));
  EXPECT_FALSE(ParseSignature(ReadFile(dir_ / "pub")));
  EXPECT_FALSE(ParsePublicKey(sig));
  EXPECT_FALSE(ParseSignature(""));
  EXPECT_FALSE(ParsePublicKey("RWQ"));
  EXPECT_FALSE(ParsePublicKey("untrusted comment: x\nRWQ!!!!\n"));
  std::string damaged = sig;
  // Hits the fifth character of the base64 line with one outside the alphabet.
  damaged[damaged.find('\n') + 5] = '*';
  EXPECT_FALSE(ParseSignature(damaged));
}

TEST(DecodeBase64, IsStrict) {
  // Three bytes fill four characters, two need one "=" and one needs two. The refused texts have a
  // length that is no multiple of four, padding in the middle, or a space.
  EXPECT_EQ((std::vector<unsigned char>{'a', 'b', 'c'}), DecodeBase64("YWJj"));
  EXPECT_EQ((std::vector<unsigned char>{'a', 'b'}), DecodeBase64("YWI="));
  EXPECT_EQ((std::vector<unsigned char>{'a'}), DecodeBase64("YQ=="));
  EXPECT_FALSE(DecodeBase64("YQ="));
  EXPECT_FALSE(DecodeBase64("Y=Q="));
  EXPECT_FALSE(DecodeBase64("YW J"));
}

}  // namespace
}  // namespace toolharbor
