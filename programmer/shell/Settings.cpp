/*
 * Finds the settings file, picks the language and moves the remembered values between memory and
 * that file. LocateSettings has to run first: it fills settingsPath_, and while that is empty
 * LoadSettings, SaveSettings and WriteLanguage do nothing. LoadSettings then fills values_, and
 * SaveSettings compares it with the file and writes the differences. Length limits count UTF-16
 * units although the strings are UTF-8. UserIspPath reads a separate file, the one given to
 * SetUserProfile.
 */
#include "Settings.h"

#include "AsciiText.h"
#include "CodePage.h"
#include "Paths.h"
#include "PrivateProfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fq::shell {
namespace {

// A buffer of 260 characters can hold up to four UTF-8 bytes per character;
// the value is then cut to 259 characters.
constexpr std::size_t kReadBytes = 4 * (Settings::kMaxChars + 1);

std::string RecentFileKey(std::size_t slot) {
  return "RecentFile" + std::to_string(slot + 1);
}

// A missing key comes back as empty text, the same as a key with an empty value.
std::string ReadValue(const platform::PrivateProfile& profile, const char* key) {
  return platform::CutUtf16(profile.GetString(Settings::kSection, key, "", kReadBytes),
                            Settings::kMaxChars);
}

std::string IntText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

// Counts UTF-16 units, not bytes: "é" is two bytes but one unit, and a character beyond U+FFFF is
// two units.
std::size_t Utf16Length(std::string_view text) {
  return platform::Utf8ToUtf16(text).size();
}

}  // namespace

// "zh_CN.UTF-8" loses its encoding suffix, and the last part "CN" gives 1; "zh_TW" and "zh_Hans"
// give 0.
int DefaultLanguageForLocale(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  // A match also proves there are two characters, so with the size test below, name[2] is in
  // range.
  if (!platform::StartsWithIgnoringAsciiCase(name, "zh")) {
    return 0;
  }
  // The territory is the last part: "zh_CN", "zh-CN", "zh_Hans_CN".
  if (name.size() == 2 || (name[2] != '_' && name[2] != '-')) {
    return 0;
  }
  const std::string_view territory = name.substr(name.find_last_of("_-") + 1);
  return territory == "CN" ? 1 : 0;
}

std::string UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset, so an empty LC_ALL lets LC_MESSAGES decide.
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

std::string SettingsFolderFor(std::string_view programFolder, bool portable,
                              const platform::UserEnvironment& user) {
  if (portable) {
    return std::string(programFolder);
  }
  const std::string config = platform::UserConfigHome(user);
  if (config.empty()) {
    return {};
  }
  return platform::JoinPath(config, "FlashQuill/");
}

void Settings::LocateSettings(std::string_view programPath, std::string_view localeName) {
  // Cleared first, so an early return leaves no folder or path from an earlier call.
  language_ = 0;
  programFolder_.clear();
  settingsPath_.clear();
  // 258 units is the longest program path accepted, one less than the settings path may have.
  if (programPath.empty() || Utf16Length(programPath) >= kMaxChars) {
    return;
  }
  const std::size_t slash = programPath.rfind('/');
  if (slash != std::string_view::npos) {
    // The slash stays on the folder, so a file name can be appended directly: "/opt/fq/app" gives
    // "/opt/fq/".
    programFolder_ = std::string(programPath.substr(0, slash + 1));
    const bool portable = platform::IsPortableTree(programFolder_);
    const std::string folder =
        SettingsFolderFor(programFolder_, portable, platform::UserEnvironment::FromProcess());
    std::string path = folder.empty() ? std::string() : folder + kFileName;
    // A settings path that does not fit would name another file.
    if (!path.empty() && Utf16Length(path) <= kMaxChars) {
      settingsPath_ = std::move(path);
      if (!portable) {
        // A folder that cannot be made shows as failed writes, which are
        // silent.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
      }
    }
  }
  if (settingsPath_.empty()) {
    return;
  }

  // -1 stands for a missing key, since the languages are 0 and 1.
  const int stored = platform::GetProfileInt(settingsPath_, kSection, "LanguageID", -1);
  if (stored == -1) {
    language_ = DefaultLanguageForLocale(localeName);
    // Stored at once, so the next start reads this choice and a changed locale no longer matters.
    WriteLanguage(language_);
  } else {
    language_ = stored == 1 ? 1 : 0;
  }
}

bool Settings::FileExists() const {
  std::error_code error;
  return !settingsPath_.empty() && std::filesystem::is_regular_file(settingsPath_, error);
}

void Settings::LoadSettings() {
  if (!FileExists()) {
    return;
  }
  const platform::PrivateProfile profile = platform::PrivateProfile::Load(settingsPath_);
  values_.loadFilePath = ReadValue(profile, "LoadFilePath");
  values_.saveBufferPath = ReadValue(profile, "SaveBufferPath");
  values_.saveVqpPath = ReadValue(profile, "SaveVqpPath");
  values_.insertIspPath = ReadValue(profile, "InsertIspPath");
  values_.partNo = ReadValue(profile, "PartNo");
  const std::string filter = ReadValue(profile, "LastFilterIndex");
  if (!filter.empty()) {
    // "3" stays 3; "0", "7" and text without digits become 1. An empty value skips this and keeps
    // the earlier index.
    const unsigned long index = std::strtoul(filter.c_str(), nullptr, 10);
    values_.lastFilterIndex = (index < 1 || index > 5) ? 1 : static_cast<int>(index);
  }
  // Loading again replaces the list. Empty slots are skipped below, so a gap between stored
  // entries closes up.
  values_.recentFiles.clear();
  for (std::size_t slot = 0; slot < kRecentFilesMax; ++slot) {
    std::string path = ReadValue(profile, RecentFileKey(slot).c_str());
    if (!path.empty()) {
      values_.recentFiles.push_back(std::move(path));
    }
  }
}

void Settings::SaveSettings() const {
  if (!FileExists()) {
    return;
  }
  // Read afresh, so the comparison is with what the file holds now, not with what LoadSettings
  // saw.
  const platform::PrivateProfile stored = platform::PrivateProfile::Load(settingsPath_);
  const std::pair<const char*, std::string> current[] = {
      {"LoadFilePath", values_.loadFilePath},
      {"SaveBufferPath", values_.saveBufferPath},
      {"SaveVqpPath", values_.saveVqpPath},
      {"InsertIspPath", values_.insertIspPath},
      {"PartNo", values_.partNo},
      {"LastFilterIndex", IntText(values_.lastFilterIndex)},
  };
  for (const auto& [key, value] : current) {
    if (!platform::EqualsIgnoringAsciiCase(ReadValue(stored, key), value)) {
      platform::WriteProfileString(settingsPath_, kSection, key, value);
    }
  }
  // Paths differ by letter case on this system, so these compare exactly.
  for (std::size_t slot = 0; slot < kRecentFilesMax; ++slot) {
    const std::string key = RecentFileKey(slot);
    // Slots past the end of the list count as empty, so when three files shrink to two,
    // "RecentFile3" is overwritten with an empty value.
    const std::string value =
        slot < values_.recentFiles.size() ? values_.recentFiles[slot] : std::string();
    if (ReadValue(stored, key.c_str()) != value) {
      platform::WriteProfileString(settingsPath_, kSection, key, value);
    }
  }
}

void Settings::WriteLanguage(int languageIndex) const {
  if (!settingsPath_.empty()) {
    platform::WriteProfileString(settingsPath_, kSection, "LanguageID", IntText(languageIndex));
  }
}

std::filesystem::path Settings::UserProfilePath(const std::array<std::uint16_t, 4>& version) {
  const std::string config = platform::UserConfigHome(platform::UserEnvironment::FromProcess());
  if (config.empty()) {
    return {};
  }
  const std::filesystem::path base = config;
  char folder[64];
  std::snprintf(folder, sizeof folder, "v%d.%d.%d.%d", version[0], version[1], version[2],
                version[3]);
  return base / "FlashQuill" / folder / "Settings.ini";
}

std::string Settings::UserIspPath() const {
  if (userProfile_.empty()) {
    return {};
  }
  return platform::CutUtf16(
      platform::GetProfileString(userProfile_, "Settings", "IspPath", "", kReadBytes), kMaxChars);
}

}  // namespace fq::shell
