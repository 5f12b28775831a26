// Download-with-progress over libcurl, free of any window toolkit.
//
// Guarantees: only https addresses are fetched, with the certificate always
// verified (system store, or the CA file from the settings); plain http only
// from a host the settings name, and a redirect always leads to https; an
// HTTP error status is a failure; a transfer that receives nothing for the
// stall time-out fails; a body larger than the caller's cap stops as soon as
// it passes the cap (a declared Content-Length above it at once); a cancel
// stops the transfer within a second. The body is written to a temporary
// file in the target's folder and renamed over the target only after a
// complete transfer, so a failed download leaves an earlier file untouched
// and no temporary file behind.
//
// Progress is reported synchronously on the calling thread. A window that
// runs Download on a worker thread marshals the callback itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace toolharbor {

// Bytes so far, total bytes (0 when unknown) and the status text (the URL).
using ProgressFn =
    std::function<void(std::uint64_t soFar, std::uint64_t total, const std::string& text)>;

struct DownloadOptions {
  std::string caFile;  // empty: the system's CA store
  long connectTimeoutSeconds = 30;
  // A transfer that receives no byte for this long fails.
  long stallSeconds = 30;
  // Hosts that may be fetched over plain http (a lab mirror), compared
  // without regard to case; every other address must be https.
  std::vector<std::string> httpHosts;
};

// The caps of each kind of download; an archive's is the install limit.
inline constexpr std::uint64_t kCatalogMaxBytes = 1ull << 20;
inline constexpr std::uint64_t kPictureMaxBytes = 16ull << 20;

// What one download may take.
struct DownloadLimits {
  std::uint64_t maxBytes = UINT64_MAX;
  // The transfer stops once this becomes true.
  const std::atomic<bool>* cancel = nullptr;
};

// Whether `url` may be fetched: https, or http from one of `httpHosts`.
// `error` (optional) gets the reason of a refusal.
bool AddressAllowed(const std::string& url, const std::vector<std::string>& httpHosts,
                    std::string* error = nullptr);

// The progress bar value: soFar * 100 / total in floating point, truncated;
// 0 for an unknown total, never above 100.
int ProgressPercent(std::uint64_t soFar, std::uint64_t total);

// The status line of a progress notification:
// "Download <so far> of <total> bytes, <text>".
std::string ProgressStatusText(std::uint64_t soFar, std::uint64_t total, const std::string& text);

class Downloader {
 public:
  explicit Downloader(DownloadOptions options = {});

  // Fetches `url` into `file`, replacing it on success. Returns false on any
  // failure; `error` (optional) gets a short reason.
  bool Download(const std::string& url, const std::filesystem::path& file,
                const ProgressFn& progress, std::string* error = nullptr,
                const DownloadLimits& limits = {}) const;

 private:
  DownloadOptions options_;
};

}  // namespace toolharbor
