// Key and signature files come from the publisher's web site. The parsers
// must accept only what decodes to fields of the right sizes and read the
// same fields back from a clean rewrite of what they accepted; verification
// must hold the signature to the file's hash, the global signature to the
// trusted comment, and the comment to the tool: a good signature passes
// exactly when one of the comment's tab-separated fields is the binding.
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Minisign.h"

namespace {

using toolharbor::MinisignPublicKey;
using toolharbor::MinisignSignature;
using toolharbor::SignatureCheck;

// Input modes, chosen by the first byte.
enum Mode : std::uint8_t {
  kKey = 0,        // the rest is a key file
  kSignature = 1,  // the rest is a signature file
  kVerify = 2,     // key file NUL signature file NUL signed file
  kBase64 = 3,     // the rest is base64 text
  kModes = 4
};

// The tool the verified signatures are checked for.
constexpr std::string_view kBinding = "tool=LineA/GoodTool/v1.0";

// The comment's fields between tabs, written out here on their own.
std::vector<std::string_view> Fields(std::string_view comment) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= comment.size(); ++k) {
    if (k == comment.size() || comment[k] == '\t') {
      fields.push_back(comment.substr(start, k - start));
      start = k + 1;
    }
  }
  return fields;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Encode(const std::vector<unsigned char>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const std::uint32_t bits = std::uint32_t{bytes[i]} << 16 |
                               (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
    out += kAlphabet[bits >> 18 & 63];
    out += kAlphabet[bits >> 12 & 63];
    out += left > 1 ? kAlphabet[bits >> 6 & 63] : '=';
    out += left > 2 ? kAlphabet[bits & 63] : '=';
  }
  return out;
}

template <std::size_t N>
void Append(std::vector<unsigned char>& out, const std::array<unsigned char, N>& field) {
  out.insert(out.end(), field.begin(), field.end());
}

void CheckBase64(std::string_view text) {
  const std::optional<std::vector<unsigned char>> bytes = toolharbor::DecodeBase64(text);
  if (!bytes)
    return;
  // Only the alphabet, with '=' at most twice and only at the very end.
  const std::size_t body = text.find_last_not_of('=') + 1;
  if (text.size() % 4 != 0 || text.size() - body > 2 ||
      text.substr(0, body).find_first_not_of(kAlphabet) != std::string_view::npos)
    std::abort();
  if (bytes->size() != text.size() / 4 * 3 - (text.size() - body))
    std::abort();
  if (toolharbor::DecodeBase64(Encode(*bytes)) != bytes)
    std::abort();
}

std::optional<MinisignPublicKey> CheckKey(std::string_view text) {
  const std::optional<MinisignPublicKey> key = toolharbor::ParsePublicKey(text);
  if (!key)
    return key;
  std::vector<unsigned char> raw = {'E', 'd'};
  Append(raw, key->keyId);
  Append(raw, key->key);
  const std::string line = Encode(raw);
  for (const std::string& rewritten :
       {line, "untrusted comment: minisign public key\n" + line + "\n"}) {
    const std::optional<MinisignPublicKey> again = toolharbor::ParsePublicKey(rewritten);
    if (!again || again->keyId != key->keyId || again->key != key->key)
      std::abort();
  }
  if (toolharbor::KeyIdText(key->keyId).size() > 16)
    std::abort();
  return key;
}

std::optional<MinisignSignature> CheckSignature(std::string_view text) {
  const std::optional<MinisignSignature> sig = toolharbor::ParseSignature(text);
  if (!sig)
    return sig;
  if (sig->trustedComment.find('\n') != std::string::npos)
    std::abort();
  std::vector<unsigned char> raw;
  Append(raw, sig->algorithm);
  Append(raw, sig->keyId);
  Append(raw, sig->signature);
  std::vector<unsigned char> global;
  Append(global, sig->globalSignature);
  // The comment line ends in CR LF: the reader drops one CR, so a comment
  // that itself ends in CR comes back whole.
  const std::string rewritten = "untrusted comment: signature\n" + Encode(raw) +
                                "\ntrusted comment: " + sig->trustedComment + "\r\n" +
                                Encode(global) + "\n";
  const std::optional<MinisignSignature> again = toolharbor::ParseSignature(rewritten);
  if (!again || again->algorithm != sig->algorithm || again->keyId != sig->keyId ||
      again->signature != sig->signature || again->globalSignature != sig->globalSignature ||
      again->trustedComment != sig->trustedComment)
    std::abort();
  return sig;
}

std::array<unsigned char, 64> Blake2b512(std::string_view data) {
  std::array<unsigned char, 64> hash{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), hash.data(), &size, EVP_blake2b512(), nullptr) != 1 ||
      size != hash.size())
    std::abort();
  return hash;
}

bool IsCheck(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::kOk:
    case SignatureCheck::kMalformedSignature:
    case SignatureCheck::kLegacyAlgorithm:
    case SignatureCheck::kUnknownKey:
    case SignatureCheck::kBadSignature:
    case SignatureCheck::kBadTrustedComment:
    case SignatureCheck::kWrongTool:
      return true;
    default:
      return false;
  }
}

void CheckVerify(std::string_view rest) {
  const std::size_t keyEnd = rest.find('\0');
  if (keyEnd == std::string_view::npos)
    return;
  const std::size_t sigEnd = rest.find('\0', keyEnd + 1);
  if (sigEnd == std::string_view::npos)
    return;
  const std::optional<MinisignPublicKey> key = CheckKey(rest.substr(0, keyEnd));
  const std::optional<MinisignSignature> sig =
      CheckSignature(rest.substr(keyEnd + 1, sigEnd - keyEnd - 1));
  if (!key || !sig)
    return;
  const std::array<unsigned char, 64> hash = Blake2b512(rest.substr(sigEnd + 1));
  const std::vector<MinisignPublicKey> trusted = {*key};
  const SignatureCheck check = toolharbor::VerifySignature(*sig, hash, trusted, kBinding);
  if (!IsCheck(check) || toolharbor::SignatureCheckText(check) == nullptr)
    std::abort();
  const bool prehashed = sig->algorithm[0] == 'E' && sig->algorithm[1] == 'D';
  if (!prehashed && check != SignatureCheck::kLegacyAlgorithm &&
      check != SignatureCheck::kMalformedSignature)
    std::abort();
  if (prehashed && sig->keyId != key->keyId && check != SignatureCheck::kUnknownKey)
    std::abort();
  if (toolharbor::VerifySignature(*sig, hash, {}, kBinding) !=
      (prehashed ? SignatureCheck::kUnknownKey : check))
    std::abort();

  // Whether the signature is good apart from the binding: checked with the
  // comment's own first field, which it always names.
  const std::vector<std::string_view> fields = Fields(sig->trustedComment);
  const bool good =
      toolharbor::VerifySignature(*sig, hash, trusted, fields.front()) == SignatureCheck::kOk;
  const bool named = std::find(fields.begin(), fields.end(), kBinding) != fields.end();
  if ((check == SignatureCheck::kOk) != (good && named) ||
      (check == SignatureCheck::kWrongTool) != (good && !named))
    std::abort();
  if (!good)
    return;
  // A valid signature holds only for its own file and its own comment.
  std::array<unsigned char, 64> otherHash = hash;
  otherHash[0] ^= 1;
  if (toolharbor::VerifySignature(*sig, otherHash, trusted, fields.front()) !=
      SignatureCheck::kBadSignature)
    std::abort();
  MinisignSignature edited = *sig;
  edited.trustedComment += ' ';
  if (toolharbor::VerifySignature(edited, hash, trusted, fields.front()) !=
      SignatureCheck::kBadTrustedComment)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % kModes) {
    case kKey:
      CheckKey(rest);
      break;
    case kSignature:
      CheckSignature(rest);
      break;
    case kVerify:
      CheckVerify(rest);
      break;
    default:
      CheckBase64(rest);
      break;
  }
  return 0;
}
