// FlashQuill's settings: the program folder, the settings file
// "FlashQuill.ini" (section "SETTING"), the language choice and the
// remembered paths, part and file filter, with the rules for when each value
// is read and written:
//  - the file sits beside the program in a portable tree; an installed
//    program keeps it in $XDG_CONFIG_HOME/FlashQuill/ (SettingsFolderFor);
//  - "LanguageID" is derived from the user's locale when absent and written
//    at once; WriteLanguage() rewrites it on every language change;
//  - the paths, the recent files, "PartNo" and "LastFilterIndex" are read once (Load) and
//    written back at program end (Save) only when they changed, compared
//    without letter case;
//  - a program path or settings path too long for the classic 260-character
//    buffers means no settings file is used at all;
//  - failed writes are silent: the program runs on with the values it has.
// Also reads the per-user profile value "IspPath", which nothing writes.
#pragma once

#include "ProgramTree.h"
#include "RecentFiles.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fq::shell {

// 1 (Simplified Chinese) when the locale names Chinese as used in the
// People's Republic of China ("zh_CN", "zh_CN.UTF-8", "zh-Hans-CN"), else 0.
int DefaultLanguageForLocale(std::string_view localeName);
// The locale that picks the language of messages: LC_ALL, LC_MESSAGES, LANG.
std::string UserLocaleName();

// The folder that holds "FlashQuill.ini", ending with "/": the program
// folder of a portable tree (platform::IsPortableTree), else "FlashQuill/" in
// the user's configuration folder. Empty when there is none, which means no
// settings file.
std::string SettingsFolderFor(std::string_view programFolder, bool portable,
                              const platform::UserEnvironment& user);

// Values are UTF-8 and hold at most 259 characters (UTF-16 units), like the
// classic 260-character buffers.
struct SettingValues {
  std::string loadFilePath;
  std::string saveBufferPath;
  std::string saveVqpPath;
  std::string insertIspPath;
  std::string partNo;
  int lastFilterIndex = 0;  // 1..5; 0 means not set
  // "RecentFile1".."RecentFile8", newest first, as stored: whether the files
  // still exist is for the reader of the list to judge.
  std::vector<std::string> recentFiles;
};

class Settings {
 public:
  static constexpr const char* kFileName = "FlashQuill.ini";
  static constexpr const char* kSection = "SETTING";
  static constexpr std::size_t kMaxChars = 259;

  // Works out the program folder and the settings file from the running
  // program's full path and picks the language (reading "LanguageID", or
  // deriving it from `localeName` and writing it when absent). An empty path
  // means the query failed. Outside a portable tree the settings folder is
  // created when missing.
  void LocateSettings(std::string_view programPath, std::string_view localeName);
  // Reads the remembered values when the settings file exists.
  void LoadSettings();
  // Writes back the remembered values that changed (case-insensitively)
  // when the settings file exists. "LanguageID" is not written here.
  void SaveSettings() const;
  // Writes "LanguageID".
  void WriteLanguage(int languageIndex) const;

  // The per-user profile file, formed from the program's version.
  void SetUserProfile(const std::filesystem::path& file) { userProfile_ = file; }
  static std::filesystem::path UserProfilePath(const std::array<std::uint16_t, 4>& version);
  // "IspPath" of the per-user profile; empty when it has none.
  std::string UserIspPath() const;

  int LanguageIndex() const { return language_; }
  const std::string& ProgramFolder() const { return programFolder_; }
  const std::string& SettingsPath() const { return settingsPath_; }

  SettingValues values_;

 private:
  bool FileExists() const;

  int language_ = 0;
  std::string programFolder_;
  std::string settingsPath_;
  std::filesystem::path userProfile_;
};

}  // namespace fq::shell
