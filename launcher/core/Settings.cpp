/*
 * Builds the launcher's settings in layers: the defaults in Settings, then the values loadSettings
 * finds in the file, then the options applyCommandLine finds. For the command line to win,
 * applyCommandLine has to be given the object loadSettings returned. Keys stay plain text until
 * trustedPublicKeys parses them, so a malformed key goes unnoticed before that call.
 */
#include "Settings.h"

#include "AsciiText.h"
#include "PrivateProfile.h"

namespace toolharbor {

namespace {

constexpr char kSection[] = "ToolHarbor";
constexpr std::size_t kLongValue = 65536;

std::vector<std::string> SplitKeys(std::string_view text) {
  std::vector<std::string> keys;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == ',' || c == ';') {
      if (!current.empty())
        keys.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty())
    keys.push_back(current);
  return keys;
}

}  // namespace

// After trimming, at most one unit letter may follow the digits, as the last character: "4G" gives
// 4 << 30 = 4294967296, while "", "G", "4 G" and "4GB" give nullopt.
std::optional<std::uint64_t> ParseByteCount(std::string_view text) {
  text = platform::TrimStart(platform::TrimEnd(text, " \t"), " \t");
  std::uint64_t value = 0;
  std::size_t k = 0;
  for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
    // Stops before value * 10 + 9 could pass UINT64_MAX, whatever the next digit is.
    if (value > (UINT64_MAX - 9) / 10)
      return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[k] - '0');
  }
  if (k == 0 || k + 1 < text.size())
    return std::nullopt;
  int shift = 0;
  if (k < text.size()) {
    switch (text[k]) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      case 'T':
      case 't':
        shift = 40;
        break;
      default:
        return std::nullopt;
    }
  }
  // A larger value would lose its high bits in the shift; with G the largest number accepted is
  // UINT64_MAX >> 30 = 17179869183.
  if (value > (UINT64_MAX >> shift))
    return std::nullopt;
  return value << shift;
}

Settings loadSettings(const std::filesystem::path& file) {
  Settings settings;
  const platform::PrivateProfile profile = platform::PrivateProfile::Load(file);
  settings.catalogUrl = profile.GetString(kSection, "CatalogUrl", kDefaultCatalogUrl, kLongValue);
  if (settings.catalogUrl.empty())
    settings.catalogUrl = kDefaultCatalogUrl;
  std::string caFile = profile.GetString(kSection, "CaFile", "", kLongValue);
  if (!caFile.empty()) {
    std::filesystem::path ca(caFile);
    if (ca.is_relative())
      ca = file.parent_path() / ca;
    settings.caFile = ca.string();
  }
  settings.trustedKeys = SplitKeys(profile.GetString(kSection, "TrustedKeys", "", kLongValue));
  // A value that does not parse leaves the default limit standing.
  if (std::optional<std::uint64_t> limit =
          ParseByteCount(profile.GetString(kSection, "MaxInstallBytes", "", kLongValue))) {
    settings.maxInstallBytes = *limit;
  }
  settings.httpHosts = SplitKeys(profile.GetString(kSection, "AllowHttpHosts", "", kLongValue));
  return settings;
}

bool applyCommandLine(Settings& settings, const std::vector<std::string>& args,
                      std::vector<std::string>& rest, std::string& error) {
  rest.clear();
  bool keysGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    // The split is at the first "=", so a value may hold further ones, as a URL with a query does.
    if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    if (name != "--catalog-url" && name != "--ca-file" && name != "--trusted-key") {
      rest.push_back(arg);
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      // The next argument is taken as the value whatever it looks like, even if it starts with
      // "--".
      value = args[++i];
    }
    if (name == "--catalog-url") {
      settings.catalogUrl = value;
    } else if (name == "--ca-file") {
      // Taken as given: unlike CaFile in the file, a relative path is not joined to the settings
      // folder.
      settings.caFile = value;
    } else {
      // Cleared only at the first key option; clearing at each would keep just the last key.
      if (!keysGiven)
        settings.trustedKeys.clear();
      keysGiven = true;
      settings.trustedKeys.push_back(value);
    }
  }
  return true;
}

// With several bad keys `error` ends up naming the last one; a null `error` drops the message.
std::vector<MinisignPublicKey> trustedPublicKeys(const Settings& settings, std::string* error) {
  std::vector<MinisignPublicKey> keys;
  for (const std::string& text : settings.trustedKeys) {
    if (std::optional<MinisignPublicKey> key = ParsePublicKey(text)) {
      keys.push_back(*key);
    } else if (error) {
      *error = "not a public key: " + text;
    }
  }
  return keys;
}

}  // namespace toolharbor
