/*
 * Checks minisign signatures of program files with OpenSSL. VerifyProgram drives the check: it
 * reads the ".minisig" file beside the program, has ParseSignature take it apart, hashes the
 * program through an open descriptor, and passes both to VerifySignature. That one finds the key,
 * verifies the file signature, then the global signature over the trusted comment, and only then
 * believes what the comment says about the tool. Failures on the way end in a specific
 * SignatureCheck value or an empty optional rather than an exception of its own.
 */
#include "Minisign.h"

#include "AsciiText.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace toolharbor {

namespace {

// The text is measured after each chunk, so at most one chunk of 4096 bytes beyond this is held
// before the file is given up as malformed.
constexpr std::size_t kMaxSignatureFile = 64 * 1024;

// "=" is not part of the alphabet and gives -1 as well, so padding in a wrong place is refused by
// the same test as a foreign character.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

// Blanks and tabs around a line are not part of it, nor is the carriage
// return of a CRLF line end.
std::string_view TrimLine(std::string_view line) {
  return platform::TrimStart(platform::TrimEnd(line, " \t\r"), " \t");
}

// The views point into `text`, which must outlive them. A final line end adds no empty line, but
// empty lines in between are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// These deleters let unique_ptr release the OpenSSL objects on every early return.
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct MdDeleter {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

bool VerifyEd25519(const std::array<unsigned char, 32>& publicKey, const unsigned char* message,
                   std::size_t size, const std::array<unsigned char, 64>& signature) {
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!key || !ctx)
    return false;
  // Ed25519 does its own hashing, so the digest must be null, and OpenSSL takes the message only
  // in one call, without updates.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  // Failure can be 0 or a negative number, so only exactly 1 counts as verified.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message, size) == 1;
}

}  // namespace

std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
  // Only complete groups of four are taken, with no blanks or line ends inside. Empty text passes
  // and yields an empty vector, so callers must check the size they expect.
  if (text.size() % 4 != 0)
    return std::nullopt;
  std::vector<unsigned char> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // "=" is accepted only as the third or fourth character of the last group. Once one is seen,
      // anything but another "=" is refused, so "TQ=A" fails.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0)
        return std::nullopt;
      v[k] = Base64Value(c);
      if (v[k] < 0)
        return std::nullopt;
    }
    // Four values of 6 bits make 24 bits, or three bytes. "TWE=" has the values 19, 22, 4 and 0,
    // which give 0x4D6100; with one padding character the first two bytes are kept, "Ma".
    std::uint32_t bits = static_cast<std::uint32_t>(v[0]) << 18 |
                         static_cast<std::uint32_t>(v[1]) << 12 |
                         static_cast<std::uint32_t>(v[2]) << 6 | static_cast<std::uint32_t>(v[3]);
    out.push_back(static_cast<unsigned char>(bits >> 16));
    if (padding < 2)
      out.push_back(static_cast<unsigned char>(bits >> 8));
    if (padding < 1)
      out.push_back(static_cast<unsigned char>(bits));
  }
  return out;
}

std::optional<MinisignPublicKey> ParsePublicKey(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  std::string_view encoded;
  for (std::string_view raw : lines) {
    std::string_view line = TrimLine(raw);
    if (line.empty() || StartsWith(line, "untrusted comment:"))
      continue;
    // Exactly one line may carry the key, so text with two keys is refused rather than the first
    // being picked. Text without any leaves `encoded` empty, which then fails the size test. A
    // bare key without its comment line is accepted.
    if (!encoded.empty())
      return std::nullopt;
    encoded = line;
  }
  std::optional<std::vector<unsigned char>> bytes = DecodeBase64(encoded);
  // 42 bytes are the algorithm "Ed", 8 bytes of key id and the 32-byte public key, in the order in
  // which they are copied below.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::nullopt;
  }
  MinisignPublicKey key;
  std::memcpy(key.keyId.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

std::optional<MinisignSignature> ParseSignature(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  // Blank lines at the end are dropped so that extra line ends do not spoil the count; a blank
  // line anywhere else still does.
  while (!lines.empty() && TrimLine(lines.back()).empty())
    lines.pop_back();
  if (lines.size() != 4)
    return std::nullopt;
  if (!StartsWith(lines[0], "untrusted comment:"))
    return std::nullopt;
  static constexpr std::string_view kTrusted = "trusted comment: ";
  if (!StartsWith(lines[2], kTrusted))
    return std::nullopt;

  std::optional<std::vector<unsigned char>> sig = DecodeBase64(TrimLine(lines[1]));
  std::optional<std::vector<unsigned char>> global = DecodeBase64(TrimLine(lines[3]));
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature. The algorithm is not judged here
  // but in VerifySignature, which can then name a legacy signature as such.
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return std::nullopt;
  MinisignSignature out;
  std::memcpy(out.algorithm.data(), sig->data(), 2);
  std::memcpy(out.keyId.data(), sig->data() + 2, 8);
  std::memcpy(out.signature.data(), sig->data() + 10, 64);
  std::memcpy(out.globalSignature.data(), global->data(), 64);
  // The comment is covered by the global signature byte for byte, so blanks at its end must stay;
  // TrimLine would make a genuine signature fail. Only the carriage return of a CRLF line end is
  // taken off.
  std::string_view comment = lines[2].substr(kTrusted.size());
  if (!comment.empty() && comment.back() == '\r')
    comment.remove_suffix(1);
  out.trustedComment = std::string(comment);
  return out;
}

std::string KeyIdText(const std::array<unsigned char, 8>& keyId) {
  unsigned long long value = 0;
  // The id is stored with its lowest byte first, so the loop starts at the last one. Bytes 01 02
  // followed by zeros print as "201", without leading zeros; the longest id fills 16 digits and
  // the terminating NUL.
  for (int i = 7; i >= 0; --i)
    value = (value << 8) | keyId[i];
  char text[17];
  std::snprintf(text, sizeof text, "%llX", value);
  return text;
}

std::string ToolBinding(std::string_view line, std::string_view tool, std::string_view folder) {
  // Line "cad", tool "viewer" and folder "1.2" give "tool=cad/viewer/1.2". The signer must have
  // put exactly this text in the trusted comment, so a change of format invalidates existing
  // signatures.
  std::string binding = "tool=";
  binding += line;
  binding += '/';
  binding += tool;
  binding += '/';
  binding += folder;
  return binding;
}

bool TrustedCommentNames(std::string_view comment, std::string_view binding) {
  while (true) {
    const std::size_t tab = comment.find('\t');
    // Fields are separated by tabs and compared whole, so "tool=cad/viewer/1.2" is not found in a
    // comment that names "tool=cad/viewer/1.20".
    if (comment.substr(0, tab) == binding)
      return true;
    if (tab == std::string_view::npos)
      return false;
    comment.remove_prefix(tab + 1);
  }
}

SignatureCheck VerifySignature(const MinisignSignature& signature,
                               const std::array<unsigned char, 64>& fileHash,
                               const std::vector<MinisignPublicKey>& trusted,
                               std::string_view binding) {
  // "Ed" signs the file's content itself, while "ED" signs its BLAKE2b-512 hash. Only the hash is
  // available here, so just the second form can be checked.
  if (signature.algorithm[0] == 'E' && signature.algorithm[1] == 'd') {
    return SignatureCheck::kLegacyAlgorithm;
  }
  if (signature.algorithm[0] != 'E' || signature.algorithm[1] != 'D') {
    return SignatureCheck::kMalformedSignature;
  }
  const MinisignPublicKey* key = nullptr;
  for (const MinisignPublicKey& candidate : trusted) {
    // The id merely selects a key and proves nothing; the signature check does that. If two
    // trusted keys share an id, only the first is tried.
    if (candidate.keyId == signature.keyId) {
      key = &candidate;
      break;
    }
  }
  if (!key)
    return SignatureCheck::kUnknownKey;
  if (!VerifyEd25519(key->key, fileHash.data(), fileHash.size(), signature.signature)) {
    return SignatureCheck::kBadSignature;
  }
  // The global signature covers the 64 signature bytes followed by the comment, which ties the
  // comment to this one signature: a comment taken from another signed file fails here.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (!VerifyEd25519(key->key, global.data(), global.size(), signature.globalSignature)) {
    return SignatureCheck::kBadTrustedComment;
  }
  // Only a comment the global signature covers can say which tool it is.
  if (!TrustedCommentNames(signature.trustedComment, binding))
    return SignatureCheck::kWrongTool;
  return SignatureCheck::kOk;
}

std::optional<std::array<unsigned char, 64>> HashFileDescriptor(int fd) {
  // The fetch returns null when the loaded OpenSSL providers do not offer BLAKE2b, and the caller
  // then gets no hash.
  std::unique_ptr<EVP_MD, MdDeleter> md(EVP_MD_fetch(nullptr, "BLAKE2B-512", nullptr));
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1)
    return std::nullopt;
  std::vector<unsigned char> buffer(65536);
  for (;;) {
    // Reads from the descriptor's current position and leaves it at the end, so callers must
    // rewind first, and again before hashing a second time. An empty file is not an error and
    // gives the hash of no data.
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return std::nullopt;
    if (got == 0)
      break;
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
      return std::nullopt;
    }
  }
  std::array<unsigned char, 64> hash{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), hash.data(), &size) != 1 || size != hash.size()) {
    return std::nullopt;
  }
  return hash;
}

SignatureCheck VerifyProgram(int programFd, const std::filesystem::path& programPath,
                             const std::vector<MinisignPublicKey>& trusted,
                             std::string_view binding) {
  std::filesystem::path sigPath = programPath;
  // += extends the file name itself, so "tool.exe" becomes "tool.exe.minisig"; replace_extension
  // would lose the ".exe". Any failure to open it, also for a symbolic link, counts as no
  // signature file.
  sigPath += ".minisig";
  int sigFd = ::open(sigPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (sigFd < 0)
    return SignatureCheck::kNoSignatureFile;
  std::string text;
  char chunk[4096];
  bool tooLarge = false;
  for (;;) {
    ssize_t got = ::read(sigFd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > kMaxSignatureFile) {
      tooLarge = true;
      break;
    }
  }
  ::close(sigFd);
  if (tooLarge)
    return SignatureCheck::kMalformedSignature;
  std::optional<MinisignSignature> signature = ParseSignature(text);
  if (!signature)
    return SignatureCheck::kMalformedSignature;
  // The hash must cover the file from its first byte wherever the caller left the position. A
  // descriptor that cannot seek, such as a pipe, is reported as unreadable.
  if (::lseek(programFd, 0, SEEK_SET) != 0)
    return SignatureCheck::kUnreadableFile;
  std::optional<std::array<unsigned char, 64>> hash = HashFileDescriptor(programFd);
  if (!hash)
    return SignatureCheck::kUnreadableFile;
  return VerifySignature(*signature, *hash, trusted, binding);
}

const char* SignatureCheckText(SignatureCheck check) {
  // There is no default case, so a compiler that checks switches over enums can point out a new
  // value without a text; at run time such a value gets the general text at the end.
  switch (check) {
    case SignatureCheck::kOk:
      return "signature verified";
    case SignatureCheck::kNoSignatureFile:
      return "no publisher signature";
    case SignatureCheck::kMalformedSignature:
      return "publisher signature unreadable";
    case SignatureCheck::kLegacyAlgorithm:
      return "legacy signature refused";
    case SignatureCheck::kUnknownKey:
      return "signed by an untrusted key";
    case SignatureCheck::kBadSignature:
      return "publisher signature does not match";
    case SignatureCheck::kBadTrustedComment:
      return "trusted comment does not match";
    case SignatureCheck::kWrongTool:
      return "signed for another tool or version";
    case SignatureCheck::kUnreadableFile:
      return "program cannot be read";
  }
  return "signature check failed";
}

}  // namespace toolharbor
