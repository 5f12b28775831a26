// The launcher's read-only settings: the file "toolharbor.ini" (beside the
// program in a portable tree, see Places.h), each value overridable on the
// command line. The launcher never writes this file.
//
//   [ToolHarbor]
//   CatalogUrl=https://tools.example.invalid/files/Download/Tools/tools_version.ini
//   CaFile=/etc/toolharbor/ca.pem
//   TrustedKeys=RWQ... RWQ...
//   MaxInstallBytes=4G
//   AllowHttpHosts=mirror.lab.invalid
//
// Command line: --catalog-url URL, --ca-file FILE, --trusted-key KEY (may be
// repeated; the keys given replace those of the file), each also as
// --option=value.
#pragma once

#include "Minisign.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolharbor {

inline constexpr char kSettingsFileName[] = "toolharbor.ini";
inline constexpr char kDefaultCatalogUrl[] =
    "https://tools.example.invalid/files/Download/Tools/tools_version.ini";

// Versions of at most 4 GiB are installed unless the settings say otherwise.
inline constexpr std::uint64_t kDefaultMaxInstallBytes = 4ull << 30;

struct Settings {
  std::string catalogUrl = kDefaultCatalogUrl;
  std::string caFile;                    // empty: the system's CA store
  std::vector<std::string> trustedKeys;  // public keys, base64 lines ("RWQ...")
  // The most one install may write (archive and unpacked files each); the
  // free space less a margin lowers it further (Install.h).
  std::uint64_t maxInstallBytes = kDefaultMaxInstallBytes;
  // Hosts whose plain http addresses are fetched (Download.h).
  std::vector<std::string> httpHosts;
};

// A byte count: digits with an optional K, M, G or T (powers of 1024); the
// value of MaxInstallBytes.
std::optional<std::uint64_t> ParseByteCount(std::string_view text);

// Reads the settings file; a missing file or key keeps the default. A
// relative CaFile is taken relative to the settings file's folder.
Settings loadSettings(const std::filesystem::path& file);

// Applies the options above from `args` (without the program name) and
// returns the other arguments, in order, in `rest`. Returns false, with a
// reason in `error`, when an option lacks its value.
bool applyCommandLine(Settings& settings, const std::vector<std::string>& args,
                      std::vector<std::string>& rest, std::string& error);

// The trusted keys parsed; a key that does not parse is reported in `error`
// and left out.
std::vector<MinisignPublicKey> trustedPublicKeys(const Settings& settings, std::string* error);

}  // namespace toolharbor
