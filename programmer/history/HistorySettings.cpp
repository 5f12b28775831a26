/*
 * Reads and writes the station's settings in the [history] section of one ini file. An empty path,
 * which HistorySettingsPath() returns when no config folder is known, gives the defaults on
 * reading and false on writing.
 */
#include "HistorySettings.h"

#include "PrivateProfile.h"
#include "ProgramTree.h"

#include <filesystem>
#include <system_error>

namespace fq::history {
namespace {

constexpr const char* kSection = "history";
// Longer than any URL a person types, short enough to stay a setting.
constexpr std::size_t kValueSize = 4096;

}  // namespace

std::string HistorySettingsPath() {
  const std::string config = platform::UserConfigHome(platform::UserEnvironment::FromProcess());
  return config.empty() ? std::string() : config + "/FlashQuill/history.ini";
}

HistorySettings ReadHistorySettings(const std::string& path) {
  HistorySettings settings;
  if (path.empty())
    return settings;
  const platform::PrivateProfile profile = platform::PrivateProfile::Load(path);
  settings.enabled = profile.GetInt(kSection, "enabled", 1) != 0;
  settings.url = profile.GetString(kSection, "url", "", kValueSize);
  return settings;
}

bool WriteHistoryEnabled(const std::string& path, bool enabled) {
  if (path.empty())
    return false;
  std::error_code ignored;
  // The folder may be missing before the first write. An error here is dropped, so the result of
  // the write below decides what the caller hears.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return platform::WriteProfileString(path, kSection, "enabled", enabled ? "1" : "0");
}

}  // namespace fq::history
