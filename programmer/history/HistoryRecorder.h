// Where a front end hands each finished run: the station's SQLite file
// first, then, when a shared server is set, the server.
//
// Guarantees:
//  - Record() only writes the local file, so a run never waits for the
//    network; SendWaiting() sends what the server has not got yet and may
//    take as long as the server's connect timeout, so the window calls it
//    off its own thread;
//  - nothing here fails a run: every failure is an error text for the
//    front end to show.
#pragma once

#include "HistoryRun.h"
#include "HistorySettings.h"

#include <cstddef>
#include <optional>
#include <string>

namespace fq::history {

struct SendOutcome {
  std::size_t sent = 0;     // rows the server confirmed in this call
  std::size_t waiting = 0;  // rows still waiting for the server afterwards
  std::optional<std::string> error;
};

// Fills in what every row of this station carries beside the run's own
// facts: a new id, the time it ended (now) with the local offset, the
// station's name and the program's version.
void StampRun(HistoryRun& run, const std::string& version);

class HistoryRecorder {
 public:
  // `storePath` is the local file (DefaultHistoryPath() outside tests).
  HistoryRecorder(std::string storePath, HistorySettings settings);
  // The station's own file and settings.
  static HistoryRecorder ForStation();

  bool Enabled() const { return settings_.enabled; }
  bool HasServer() const { return !settings_.url.empty(); }
  const std::string& StorePath() const { return storePath_; }

  // Adds the row to the local file (and marks it for the server when one is
  // set). A row recorded while no server is set stays local for good: a
  // server set later gets the rows from then on, not the station's past.
  // nullopt when it was written or recording is off; else why not.
  std::optional<std::string> Record(const HistoryRun& run) const;

  // Sends the rows the server has not got, oldest first (see
  // HistoryServer.h). Without a server it does nothing.
  SendOutcome SendWaiting() const;

 private:
  std::string storePath_;
  HistorySettings settings_;
};

}  // namespace fq::history
