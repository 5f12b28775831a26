#include "Download.h"

#include "AsciiText.h"
#include "ReplaceFile.h"

#include <curl/curl.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace toolharbor {

namespace {

struct Transfer {
  platform::FileSink* sink = nullptr;
  const ProgressFn* progress = nullptr;
  const std::string* url = nullptr;
  curl_off_t lastNow = -1;
  curl_off_t lastTotal = -1;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Any count other than `bytes` makes the transfer fail with a write error.
  return transfer->sink->Write(data, bytes) == 0 ? bytes : 0;
}

int ReportProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->progress && *transfer->progress &&
      (now != transfer->lastNow || total != transfer->lastTotal)) {
    transfer->lastNow = now;
    transfer->lastTotal = total;
    (*transfer->progress)(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total),
                          *transfer->url);
  }
  return 0;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetError(std::string* error, const std::string& text) {
  if (error)
    *error = text;
}

}  // namespace

int ProgressPercent(std::uint64_t soFar, std::uint64_t total) {
  if (total == 0)
    return 0;
  double percent = std::trunc(static_cast<double>(soFar) * 100.0 / static_cast<double>(total));
  return percent > 100.0 ? 100 : static_cast<int>(percent);
}

std::string ProgressStatusText(std::uint64_t soFar, std::uint64_t total, const std::string& text) {
  char head[96];
  std::snprintf(head, sizeof head, "Download %" PRIu64 " of %" PRIu64 " bytes, ", soFar, total);
  return head + text;
}

Downloader::Downloader(DownloadOptions options) : options_(std::move(options)) {}

bool Downloader::Download(const std::string& url, const std::filesystem::path& file,
                          const ProgressFn& progress, std::string* error) const {
  const bool https = platform::StartsWithIgnoringAsciiCase(url, "https://");
  if (!https && !platform::StartsWithIgnoringAsciiCase(url, "http://")) {
    SetError(error, "only https and http addresses are fetched");
    return false;
  }
  InitCurlOnce();

  Transfer transfer;
  transfer.progress = &progress;
  transfer.url = &url;
  char curlError[CURL_ERROR_SIZE] = {};
  CURLcode code = CURLE_FAILED_INIT;
  bool started = false;
  bool writeFailed = false;
  // The body streams into the replacement file, which takes the place of
  // `file` only after a complete transfer.
  const int replaced = platform::ReplaceFile(file, [&](platform::FileSink& sink) {
    started = true;
    transfer.sink = &sink;
    CURL* curl = curl_easy_init();
    if (curl) {
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
      // Once on https, a redirect must not drop the certificate check.
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "https,http");
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
      curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      if (!options_.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, options_.caFile.c_str());
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      code = curl_easy_perform(curl);
      curl_easy_cleanup(curl);
    }
    writeFailed = sink.error() != 0;
    return code == CURLE_OK ? 0 : EIO;
  });

  if (replaced == 0)
    return true;
  if (!started) {
    SetError(error, "cannot create a temporary file beside " + file.string());
  } else if (writeFailed) {
    SetError(error, "cannot write " + file.string());
  } else if (code != CURLE_OK) {
    SetError(error, curlError[0] ? curlError : curl_easy_strerror(code));
  } else {
    SetError(error, "cannot replace " + file.string());
  }
  return false;
}

}  // namespace toolharbor
