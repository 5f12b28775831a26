/*
 * Works out where the launcher keeps its data, which toolharbor.ini it reads and where its shipped
 * files lie. launcherPlacesOfProcess collects the facts about the running process and
 * chooseLauncherPlaces turns them into paths; of the functions here only the former creates a
 * folder.
 */
#include "Places.h"

#include "Paths.h"
#include "Settings.h"

#include <string>
#include <system_error>

namespace toolharbor {
namespace {

constexpr char kFolderName[] = "ToolHarbor";

std::filesystem::path Folder(std::string_view text) {
  // The size test spares the last slash, so "/opt/app//" becomes "/opt/app" while "/" stays the
  // root.
  while (text.size() > 1 && text.back() == '/')
    text.remove_suffix(1);
  return std::filesystem::path(text);
}

}  // namespace

LauncherPlaces portablePlaces(const std::filesystem::path& folder) {
  return LauncherPlaces{folder, folder / kSettingsFileName, folder};
}

LauncherPlaces chooseLauncherPlaces(std::string_view programFolder, bool portable,
                                    const platform::UserEnvironment& user) {
  if (portable)
    return portablePlaces(Folder(programFolder));

  LauncherPlaces places;
  // lexically_normal folds any ".." by text alone and does not resolve symbolic links.
  places.shippedFolder = Folder(platform::InstalledFilesFolder(programFolder)).lexically_normal();
  places.settingsFile = places.shippedFolder / kSettingsFileName;
  if (const std::string config = platform::UserConfigHome(user); !config.empty()) {
    const std::filesystem::path own =
        std::filesystem::path(config) / kFolderName / kSettingsFileName;
    // With an error_code the test does not throw: a user file that is missing or cannot be
    // examined leaves the installed template chosen.
    std::error_code error;
    if (std::filesystem::is_regular_file(own, error))
      places.settingsFile = own;
  }
  const std::string data = platform::UserDataHome(user);
  places.dataFolder =
      data.empty() ? Folder(programFolder) : std::filesystem::path(data) / kFolderName;
  return places;
}

LauncherPlaces launcherPlacesOfProcess() {
  const std::string programFolder = platform::ProgramFolder();
  LauncherPlaces places =
      chooseLauncherPlaces(programFolder, platform::IsPortableTree(programFolder),
                           platform::UserEnvironment::FromProcess());
  // A folder that cannot be made shows up as the first failed download.
  std::error_code error;
  std::filesystem::create_directories(places.dataFolder, error);
  return places;
}

}  // namespace toolharbor
