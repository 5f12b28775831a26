// Download-with-progress over libcurl, free of any window toolkit.
//
// Guarantees: HTTPS certificates are always verified (system store, or the
// CA file from the settings); only https and http are fetched, and a
// redirect never leaves https once the transfer started there; an HTTP
// error status is a failure; the body is written to a temporary file in the
// target's folder and renamed over the target only after a complete
// transfer, so a failed download leaves an earlier file untouched.
//
// Progress is reported synchronously on the calling thread. A window that
// runs Download on a worker thread marshals the callback itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace toolharbor {

// Bytes so far, total bytes (0 when unknown) and the status text (the URL).
using ProgressFn =
    std::function<void(std::uint64_t soFar, std::uint64_t total, const std::string& text)>;

struct DownloadOptions {
  std::string caFile;  // empty: the system's CA store
  long connectTimeoutSeconds = 30;
};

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
                const ProgressFn& progress, std::string* error = nullptr) const;

 private:
  DownloadOptions options_;
};

}  // namespace toolharbor
