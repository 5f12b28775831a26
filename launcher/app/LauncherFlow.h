// The launcher window's flows that need no window toolkit: the start-up
// sequence with its status texts and messages, the picture fetch, the
// button states of a version entry and the choice of the entry to keep
// selected when a list is rebuilt. The window drives them through
// LauncherHost and turns their answers into widget state.
#pragma once

#include "Catalog.h"
#include "Install.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace toolharbor::app {

inline constexpr char kCatalogFileName[] = "tools_version.ini";
inline constexpr char kHelpFileName[] = "Help.chm";

// What the flows need from the window, beyond the install flow's needs.
class LauncherHost : public InstallHost {
 public:
  // A start-up failure: a message box with an OK button and a warning icon.
  virtual void ShowWarning(const std::string& text) = 0;
};

enum class StartupResult {
  kNoCatalog,   // download failed and no file from an earlier run
  kUnreadable,  // the catalogue file has no usable version
  kLoaded,
};

// Cleans what earlier runs left half done (Staging.h), downloads the
// catalogue into `dataFolder` (at most kCatalogMaxBytes), falling back to
// the file of an earlier run, and reads it into `catalog`. A download the
// user cancelled with no earlier file shows no message; a fallback that
// reads ends with catalogFallbackText() on the status line.
StartupResult runStartup(LauncherHost& host, const std::filesystem::path& dataFolder,
                         const std::string& catalogUrl, ToolCatalog& catalog);

// "Catalogue could not be downloaded; showing the copy from 2024-05-01
// 13:05": the status after a fallback, with the file's modification time in
// local time, ISO 8601 order to the minute.
std::string catalogFallbackText(std::time_t modified);

// "ToolHarbor v<version> Vaveradad", the caption once a catalogue is read.
std::string catalogCaption(const ToolCatalog& catalog);

struct PicturePaths {
  std::filesystem::path description;  // Desc_<name>.bmp in the tool folder
  std::filesystem::path image;        // <name>.bmp in the tool folder
};
PicturePaths picturePaths(const std::filesystem::path& dataFolder, const ToolRecord& tool);

enum class PictureFetch { kPresent, kDownloaded, kDownloadFailed };

// Downloads `url` into `file` (at most kPictureMaxBytes) unless the file is
// already there, with the picture status texts.
PictureFetch fetchPictureFile(LauncherHost& host, const std::string& url,
                              const std::filesystem::path& file);

struct ButtonStates {
  bool download = false;
  bool execute = false;
  bool operator==(const ButtonStates&) const = default;
};

// Execute while the entry's program exists; otherwise Download for the
// catalogue's own version only. Both off for a tool that is not usable.
ButtonStates versionButtonStates(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                                 std::string_view versionEntry);

// The first entry that names version folder `folder` (Catalog.h's
// versionFolderOf()); -1 when none does.
int entryOfFolder(const std::vector<std::string>& entries, std::string_view folder);

// The entry to select after a list was rebuilt: the previous index when it
// still shows the previous text, else the first entry with that text, else
// the first entry; -1 for an empty list.
int keepSelection(const std::vector<std::string>& entries, const std::string& previousText,
                  int previousIndex);

}  // namespace toolharbor::app
