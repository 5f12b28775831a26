#include "HistoryRecorder.h"

#include "HistoryStore.h"

#include <utility>

namespace fq::history {

HistoryRecorder::HistoryRecorder(std::string storePath, HistorySettings settings)
    : storePath_(std::move(storePath)), settings_(std::move(settings)) {}

std::optional<std::string> HistoryRecorder::Record(const HistoryRun& run) const {
  if (!settings_.enabled)
    return std::nullopt;
  return RecordRun(storePath_, run);
}

SendOutcome HistoryRecorder::SendWaiting() const {
  SendOutcome outcome;
  if (!HasServer())
    return outcome;
  outcome.error = "sending to a history server is not available in this build";
  return outcome;
}

}  // namespace fq::history
