/*
 * Stamps finished runs and passes them to the local store or on to the server. The settings are
 * taken at construction, so a later change to the settings file reaches only a recorder made
 * afterwards.
 */
#include "HistoryRecorder.h"

#include "HistoryServer.h"
#include "HistoryStore.h"
#include "HistoryText.h"

#include <ctime>

#include <utility>

namespace fq::history {

void StampRun(HistoryRun& run, const std::string& version) {
  run.id = NewRunId();
  run.timeUtc = static_cast<std::int64_t>(std::time(nullptr));
  // Needs timeUtc set first: the offset belongs to that moment, not to the station in general.
  run.utcOffset = LocalUtcOffset(run.timeUtc);
  run.station = StationName();
  run.version = version;
}

HistoryRecorder HistoryRecorder::ForStation() {
  return HistoryRecorder(DefaultHistoryPath(), ReadHistorySettings(HistorySettingsPath()));
}

HistoryRecorder::HistoryRecorder(std::string storePath, HistorySettings settings)
    : storePath_(std::move(storePath)), settings_(std::move(settings)) {}

std::optional<std::string> HistoryRecorder::Record(const HistoryRun& run) const {
  if (!settings_.enabled)
    return std::nullopt;
  return RecordRun(storePath_, run, HasServer());
}

SendOutcome HistoryRecorder::SendWaiting() const {
  if (!HasServer())
    return {};
  return SendToServer(storePath_, settings_.url);
}

}  // namespace fq::history
