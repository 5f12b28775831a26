// The adapter table of the command line: every call goes on to the table
// that was active before, and each function's last result (and answer or
// value) is kept, so a command can tell how an operation ended without
// reading the message it produced.
#pragma once

#include "Adapter.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace fq::cli {

// One function's last call; empty until it has been called.
class CallResult {
 public:
  void Record(std::int32_t result) { value_.store(static_cast<std::int64_t>(result)); }
  void Reset() { value_.store(kNotCalled); }
  std::optional<std::int32_t> Get() const {
    const std::int64_t value = value_.load();
    return value == kNotCalled ? std::nullopt
                               : std::optional<std::int32_t>(static_cast<std::int32_t>(value));
  }

 private:
  static constexpr std::int64_t kNotCalled = INT64_MIN;
  std::atomic<std::int64_t> value_{kNotCalled};
};

struct AdapterResults {
  CallResult updateTarget;
  CallResult offLineMode;
  CallResult checkDeviceId;
  CallResult checkIdAnswer;
  CallResult readChecksum;
  CallResult checksumValue;
  CallResult ispCode;
  CallResult saveVqp;
  CallResult loadVqp;

  void Reset();
};

AdapterResults& LastAdapterResults();

// Puts the recording table in place for its lifetime, forwarding to the
// table active when it was made.
class ScopedRecordingAdapter {
 public:
  ScopedRecordingAdapter();
  ~ScopedRecordingAdapter();
  ScopedRecordingAdapter(const ScopedRecordingAdapter&) = delete;
  ScopedRecordingAdapter& operator=(const ScopedRecordingAdapter&) = delete;

 private:
  const adapter::AdapterApi* previous_;
};

}  // namespace fq::cli
