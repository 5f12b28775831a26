// Publisher signatures in the minisign detached format: a program is trusted
// when "<program>.minisig" beside it carries an Ed25519 signature over the
// program's BLAKE2b-512 hash by one of the trusted publisher keys, the
// signature's trusted comment is covered by its global signature, and the
// comment names the very tool and version the program is started as.
//
// The binding: the trusted comment is split at tabs, as minisign's own
// default comment is, and one of its fields must be exactly
// "tool=LINE/TOOL/FOLDER" (FOLDER the version folder's name); other fields
// may follow, e.g. "file=NAME". A publisher signs with
//   minisign -S -t "$(printf 'tool=%s/%s/%s\tfile=%s' LINE TOOL FOLDER NAME)"
// so a program signed for one tool or version does not pass for another.
//
// Only prehashed signatures (algorithm "ED") are accepted; the legacy form
// that signs the raw file ("Ed") is refused. The parsers are pure functions
// over text and never touch files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolharbor {

struct MinisignPublicKey {
  std::array<unsigned char, 8> keyId{};
  std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
  std::array<unsigned char, 2> algorithm{};  // "ED" or "Ed"
  std::array<unsigned char, 8> keyId{};
  std::array<unsigned char, 64> signature{};
  std::string trustedComment;  // text after "trusted comment: "
  std::array<unsigned char, 64> globalSignature{};
};

enum class SignatureCheck {
  kOk,
  kNoSignatureFile,
  kMalformedSignature,
  kLegacyAlgorithm,
  kUnknownKey,
  kBadSignature,
  kBadTrustedComment,
  kWrongTool,  // a good signature whose comment names another tool or version
  kUnreadableFile,
};

// The field a trusted comment must hold for the version folder `folder` of
// tool `tool` in line `line`: "tool=LINE/TOOL/FOLDER".
std::string ToolBinding(std::string_view line, std::string_view tool, std::string_view folder);

// Whether one of the comment's tab-separated fields is exactly `binding`.
bool TrustedCommentNames(std::string_view comment, std::string_view binding);

// Strict standard base64 (with padding); nullopt on any other character.
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text);

// A public key as the bare base64 line ("RWQ...") or a whole key file (an
// "untrusted comment:" line followed by the base64 line).
std::optional<MinisignPublicKey> ParsePublicKey(std::string_view text);

// A signature file: untrusted comment, signature line, trusted comment line,
// global signature line.
std::optional<MinisignSignature> ParseSignature(std::string_view text);

// The key id as minisign prints it: the little-endian number in upper-case
// hex, without leading zeros.
std::string KeyIdText(const std::array<unsigned char, 8>& keyId);

// Verifies a signature over `fileHash` (the BLAKE2b-512 of the file) and
// that its comment holds `binding`.
SignatureCheck VerifySignature(const MinisignSignature& signature,
                               const std::array<unsigned char, 64>& fileHash,
                               const std::vector<MinisignPublicKey>& trusted,
                               std::string_view binding);

// BLAKE2b-512 of everything readable from `fd` from its current position.
std::optional<std::array<unsigned char, 64>> HashFileDescriptor(int fd);

// Verifies the open program `programFd` against "<programPath>.minisig",
// bound to `binding` (ToolBinding).
SignatureCheck VerifyProgram(int programFd, const std::filesystem::path& programPath,
                             const std::vector<MinisignPublicKey>& trusted,
                             std::string_view binding);

// A short English text for a check result, for status lines and the CLI.
const char* SignatureCheckText(SignatureCheck check);

}  // namespace toolharbor
