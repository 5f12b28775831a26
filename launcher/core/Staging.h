// Where an install downloads and unpacks before its version folder appears.
//
// Guarantees: a staging folder is a fresh hidden folder ".staging-XXXXXX" in
// the tool folder, beside the version folders and never listed as one. The
// process that made it holds an exclusive flock on it for as long as the
// StagingFolder lives, and removes it with everything in it at the end.
// Cleaning at start removes only staging folders whose lock it can take,
// that is whose owner is gone, so a second launcher's running install is
// left alone.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>

namespace toolharbor {

inline constexpr char kStagingPrefix[] = ".staging-";

// Whether a tool folder entry is a staging folder by its name.
bool isStagingName(std::string_view name);

// Whether a file name is one the shared file replacement gives its
// temporary files (".<8 letters or digits>.tmp"), as downloads leave them
// when the process dies.
bool isTemporaryDownloadName(std::string_view name);

class StagingFolder {
 public:
  // Makes and locks a staging folder in `toolFolder`; null with `error` set
  // when that fails.
  static std::unique_ptr<StagingFolder> Create(const std::filesystem::path& toolFolder, int& error);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The downloaded archive.
  std::filesystem::path archive() const { return path_ / "tool.zip"; }
  // What becomes the version folder.
  std::filesystem::path tree() const { return path_ / "tree"; }
  // Where a version folder left without its program is moved aside.
  std::filesystem::path aside() const { return path_ / "old"; }

 private:
  StagingFolder(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::filesystem::path path_;
  int fd_;
};

struct CleanResult {
  int stagingFolders = 0;  // removed
  int temporaryFiles = 0;  // removed
};

// The start-up cleaning of the launcher's data folder: staging folders of
// installs whose process is gone, in every tool folder, and temporary
// download files in the data folder and the tool folders that nobody wrote
// to for `minimumAge` (a running download writes at least every stall
// time-out, so an older one is left over).
CleanResult cleanDataFolder(const std::filesystem::path& dataFolder,
                            std::chrono::seconds minimumAge = std::chrono::minutes(5));

}  // namespace toolharbor
