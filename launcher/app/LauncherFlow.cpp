/*
 * Holds the launcher's decisions apart from its window. The start-up sequence and the picture
 * download talk to the user through a LauncherHost alone, and the other functions turn catalogue
 * records, folders and list entries into texts, paths, button states and list positions. Nothing
 * is remembered between calls.
 */
#include "LauncherFlow.h"

#include "Staging.h"

#include <sys/stat.h>

#include <system_error>

namespace toolharbor::app {

StartupResult runStartup(LauncherHost& host, const std::filesystem::path& dataFolder,
                         const std::string& catalogUrl, ToolCatalog& catalog) {
  const std::filesystem::path file = dataFolder / kCatalogFileName;
  // What earlier runs left half done goes first.
  cleanDataFolder(dataFolder);
  host.SetProgress(0);
  host.SetStatus("");
  const bool downloaded = host.Download(catalogUrl, file, kCatalogMaxBytes);
  // May be null for a host without cancelling, which counts as not cancelled.
  const std::atomic<bool>* cancel = host.CancelFlag();
  std::error_code ec;
  // Only a failed download with no catalogue on disk ends the start-up. A copy from an earlier run
  // is read instead, even if the user cancelled.
  if (downloaded) {
    host.SetProgress(0);
    host.SetStatus("Download  tools ini complete !");
  } else if (!std::filesystem::is_regular_file(file, ec)) {
    host.SetProgress(0);
    // The user who stopped the download needs no message about it.
    if (cancel != nullptr && cancel->load()) {
      host.SetStatus("Download tools ini cancelled !");
      return StartupResult::kNoCatalog;
    }
    host.SetStatus("Download tools ini fail !");
    host.ShowWarning("Download tools ini fail!\r\nPlease check the network!");
    return StartupResult::kNoCatalog;
  }
  // A count of 0 means that the file gave nothing to show, whether it is new or an older copy.
  if (loadCatalog(file, catalog) == 0) {
    host.SetProgress(0);
    host.SetStatus("Analyze ini fail !");
    host.ShowWarning("Analyze ini fail!");
    return StartupResult::kUnreadable;
  }
  // The list may be out of date; the user is told how old it is.
  struct stat info {};
  if (!downloaded && ::stat(file.c_str(), &info) == 0)
    host.SetStatus(catalogFallbackText(info.st_mtime));
  return StartupResult::kLoaded;
}

std::string catalogFallbackText(std::time_t modified) {
  std::tm local{};
  // Starts empty, so if the time cannot be converted the sentence merely ends without a date.
  char date[32] = "";
  if (localtime_r(&modified, &local) != nullptr)
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
  return std::string("Catalogue could not be downloaded; showing the copy from ") + date;
}

std::string catalogCaption(const ToolCatalog& catalog) {
  return "ToolHarbor v" + catalog.version() + " Vaveradad";
}

PicturePaths picturePaths(const std::filesystem::path& dataFolder, const ToolRecord& tool) {
  const std::filesystem::path folder = toolFolder(dataFolder, tool);
  // A tool named Foo gets Desc_Foo.bmp for its description and Foo.bmp for its image.
  return {folder / ("Desc_" + tool.name + ".bmp"), folder / (tool.name + ".bmp")};
}

PictureFetch fetchPictureFile(LauncherHost& host, const std::string& url,
                              const std::filesystem::path& file) {
  std::error_code ec;
  // A picture already on disk returns before the status line and the bar are touched.
  if (std::filesystem::exists(file, ec))
    return PictureFetch::kPresent;
  host.SetProgress(0);
  host.SetStatus("");
  const bool ok = host.Download(url, file, kPictureMaxBytes);
  host.SetProgress(0);
  host.SetStatus(ok ? "Download tools image complete !" : "Download tools image fail !");
  return ok ? PictureFetch::kDownloaded : PictureFetch::kDownloadFailed;
}

ButtonStates versionButtonStates(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                                 std::string_view versionEntry) {
  if (!isUsable(tool))
    return {};
  const std::string folder = versionFolderOf(versionEntry);
  // Tested before the name becomes part of a path on disk.
  if (!isPlainFolderName(folder))
    return {};
  // An installed version can only be executed. One that is not installed can be downloaded only if
  // it is the version the catalogue names.
  if (programExists(dataFolder, tool, folder))
    return {false, true};
  return {folder == versionLabel(tool), false};
}

int entryOfFolder(const std::vector<std::string>& entries, std::string_view folder) {
  // The first match wins; -1 tells the caller to leave its selection alone.
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (versionFolderOf(entries[k]) == folder)
      return static_cast<int>(k);
  }
  return -1;
}

int keepSelection(const std::vector<std::string>& entries, const std::string& previousText,
                  int previousIndex) {
  if (entries.empty())
    return -1;
  // The old position is tried first so that equal texts do not move the selection: with A, B, B
  // and the second B chosen, index 2 stays, where a plain search would give 1. If entries have
  // shifted, the text is searched from the top, and a vanished entry yields 0.
  if (previousIndex >= 0 && static_cast<std::size_t>(previousIndex) < entries.size() &&
      entries[static_cast<std::size_t>(previousIndex)] == previousText) {
    return previousIndex;
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (entries[k] == previousText)
      return static_cast<int>(k);
  }
  return 0;
}

}  // namespace toolharbor::app
