// The station's history settings, shared by the window and flashquill-cli:
// $XDG_CONFIG_HOME/FlashQuill/history.ini (else ~/.config/FlashQuill/),
//
//   [history]
//   enabled = 1
//   url = postgresql://line-server/flashquill
//
// `enabled` 0 records nothing (the History dialog's switch); `url` names
// the shared server that every row is also sent to, empty for none.
#pragma once

#include <string>

namespace fq::history {

struct HistorySettings {
  bool enabled = true;
  std::string url;
};

// The settings file's path; empty when neither an absolute XDG_CONFIG_HOME
// nor HOME is set.
std::string HistorySettingsPath();

// A missing file or key keeps the defaults above.
HistorySettings ReadHistorySettings(const std::string& path);
// Writes `enabled`, keeping the file's other lines; false when it could not.
bool WriteHistoryEnabled(const std::string& path, bool enabled);

}  // namespace fq::history
