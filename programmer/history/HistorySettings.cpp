#include "HistorySettings.h"

#include "PrivateProfile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fq::history {
namespace {

constexpr const char* kSection = "history";
// Longer than any URL a person types, short enough to stay a setting.
constexpr std::size_t kValueSize = 4096;

std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string HistorySettingsPath() {
  std::string folder = AbsoluteVariable("XDG_CONFIG_HOME");
  if (folder.empty()) {
    const std::string home = AbsoluteVariable("HOME");
    if (home.empty())
      return {};
    folder = home + "/.config";
  }
  return folder + "/FlashQuill/history.ini";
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
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return platform::WriteProfileString(path, kSection, "enabled", enabled ? "1" : "0");
}

}  // namespace fq::history
