/*
 * Fetches one address into a file through libcurl, replacing the file only when the whole body has
 * arrived. Download() has AddressAllowed() judge the address first, then runs the transfer, during
 * which WriteBody() stores the data and ReportProgress() passes the counts on. Both callbacks
 * share a Transfer with Download(), which reads it afterwards to name the cause of a failure. A
 * cancel request is a flag that the callbacks poll, so it takes effect at the next callback.
 */
#include "Download.h"

#include "AsciiText.h"
#include "ReplaceFile.h"

#include <curl/curl.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace toolharbor {

namespace {

// Points at Download()'s own arguments and is valid only during that call. `tooLarge` is kept
// because libcurl reports a stop in WriteBody() merely as a write error. The -1 start values
// differ from any real count, so the first report goes out even at 0 of 0.
struct Transfer {
  platform::FileSink* sink = nullptr;
  const ProgressFn* progress = nullptr;
  const std::string* url = nullptr;
  const DownloadLimits* limits = nullptr;
  std::uint64_t received = 0;
  bool tooLarge = false;
  curl_off_t lastNow = -1;
  curl_off_t lastTotal = -1;
};

bool Cancelled(const Transfer& transfer) {
  return transfer.limits->cancel != nullptr && transfer.limits->cancel->load();
}

// Compares with the room left instead of adding, which could overflow; `received` never passes
// maxBytes, so the subtraction cannot wrap. With a cap of 100 and 90 received, 10 more bytes pass
// and 11 stop the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // libcurl 7.88 checks a maximum size only against a declared length; a
  // body that goes on stops here, as soon as it passes the cap.
  if (bytes > transfer->limits->maxBytes - transfer->received) {
    transfer->tooLarge = true;
    return 0;
  }
  transfer->received += bytes;
  if (Cancelled(*transfer))
    return 0;
  // Any count other than `bytes` makes the transfer fail with a write error.
  return transfer->sink->Write(data, bytes) == 0 ? bytes : 0;
}

// A nonzero return makes libcurl abort the transfer. Calls with unchanged counts are not passed
// on, and `total` is 0 while the length is unknown.
int ReportProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // Called at least once a second, also while nothing arrives.
  if (Cancelled(*transfer))
    return 1;
  if (transfer->progress && *transfer->progress &&
      (now != transfer->lastNow || total != transfer->lastTotal)) {
    transfer->lastNow = now;
    transfer->lastTotal = total;
    (*transfer->progress)(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total),
                          *transfer->url);
  }
  return 0;
}

// The flag is shared by all downloaders, so first downloads on several threads wait for a single
// initialisation.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetError(std::string* error, const std::string& text) {
  if (error)
    *error = text;
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

}  // namespace

// https is accepted for any host, http only for a host in `httpHosts`. The host part carries no
// port, so a listed host is accepted on any port.
bool AddressAllowed(const std::string& url, const std::vector<std::string>& httpHosts,
                    std::string* error) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  char* scheme = nullptr;
  char* host = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    // The scheme is already allocated when only the host is missing; in the other cases it is
    // null, which curl_free() accepts.
    curl_free(scheme);
    SetError(error, "not an address: " + url);
    return false;
  }
  const std::unique_ptr<char, CurlTextDeleter> schemeText(scheme);
  const std::unique_ptr<char, CurlTextDeleter> hostText(host);
  if (platform::EqualsIgnoringAsciiCase(scheme, "https"))
    return true;
  if (platform::EqualsIgnoringAsciiCase(scheme, "http")) {
    for (const std::string& allowed : httpHosts) {
      if (platform::EqualsIgnoringAsciiCase(allowed, host))
        return true;
    }
  }
  SetError(error, "only https addresses are fetched: " + url);
  return false;
}

int ProgressPercent(std::uint64_t soFar, std::uint64_t total) {
  if (total == 0)
    return 0;
  // Computed in double because soFar * 100 could overflow 64 bits. Truncation keeps 999 of 1000 at
  // 99, and the cap below covers more bytes than announced.
  double percent = std::trunc(static_cast<double>(soFar) * 100.0 / static_cast<double>(total));
  return percent > 100.0 ? 100 : static_cast<int>(percent);
}

std::string ProgressStatusText(std::uint64_t soFar, std::uint64_t total, const std::string& text) {
  // Two 20-digit numbers and the fixed text need 62 bytes with the terminator, so nothing is cut.
  char head[96];
  std::snprintf(head, sizeof head, "Download %" PRIu64 " of %" PRIu64 " bytes, ", soFar, total);
  return head + text;
}

Downloader::Downloader(DownloadOptions options) : options_(std::move(options)) {}

bool Downloader::Download(const std::string& url, const std::filesystem::path& file,
                          const ProgressFn& progress, std::string* error,
                          const DownloadLimits& limits) const {
  InitCurlOnce();
  if (!AddressAllowed(url, options_.httpHosts, error))
    return false;

  Transfer transfer;
  transfer.progress = &progress;
  transfer.url = &url;
  transfer.limits = &limits;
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
      // A redirect never drops the certificate check, whatever the settings
      // allow for the first address.
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
      // Without this, the error page of a 404 answer would be stored as the file.
      curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      if (!options_.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, options_.caFile.c_str());
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
      // Gives up when less than one byte a second arrives for stallSeconds. A slow transfer that
      // keeps moving has no overall time limit.
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options_.stallSeconds);
      // The option takes a signed number, so a larger cap would turn negative; WriteBody() alone
      // enforces it then.
      if (limits.maxBytes <= static_cast<std::uint64_t>(INT64_MAX)) {
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
      }
      // Keeps libcurl from using signals for its timeouts, which would disturb a program with
      // several threads.
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
      // Progress calls are off by default; without this a cancel would go unnoticed while no data
      // arrives.
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      code = curl_easy_perform(curl);
      curl_easy_cleanup(curl);
    }
    // Read while the sink still exists, to tell a disk error from a network error later.
    writeFailed = sink.error() != 0;
    // EIO only says that the transfer failed; `code` keeps the cause. It still holds
    // CURLE_FAILED_INIT when no handle could be made.
    return code == CURLE_OK ? 0 : EIO;
  });

  if (replaced == 0)
    return true;
  // The order matters: a cancel, the cap and a disk error also leave a failure in `code`, so they
  // are tested before libcurl's own text is used. The last branch is a complete transfer whose
  // file could not be put in place.
  if (!started) {
    SetError(error, "cannot create a temporary file beside " + file.string());
  } else if (Cancelled(transfer)) {
    SetError(error, "cancelled");
  } else if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    SetError(error, "larger than " + std::to_string(limits.maxBytes) + " bytes");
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
