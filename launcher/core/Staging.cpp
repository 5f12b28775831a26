/*
 * Creates, locks and cleans up the folders an install works in, with flock telling a live install
 * from an abandoned one. Create makes a folder and takes its lock; the destructor removes the tree
 * before the descriptor and its lock go. cleanDataFolder walks Tools two levels down and tries the
 * same lock on each staging folder it finds. Temporary download files have no lock and are judged
 * by name, type and age.
 */
#include "Staging.h"

#include "Unpack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

namespace toolharbor {

namespace {

constexpr int kCreateAttempts = 20;

// The names of the folder's entries, without "." and "..".
std::vector<std::string> ListFolder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened counts as empty. The names are collected first, so callers can
  // delete entries without a directory stream open on them.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return names;
  while (dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name != "." && name != "..")
      names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

bool IsFolder(const std::filesystem::path& path) {
  // lstat does not follow a final symbolic link, so a link to a folder is no folder here and the
  // cleaner does not descend into it.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes a staging folder when its owner is gone: its lock can be taken.
bool RemoveAbandonedStaging(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool removed = false;
  // LOCK_NB makes a held lock fail at once instead of waiting for the running install. The lock
  // lasts until fd is closed, so it covers the removal too.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    removeFolderTree(folder);
    // Looked up on disk, because the removal may have stopped halfway.
    removed = !IsFolder(folder);
  }
  ::close(fd);
  return removed;
}

int RemoveOldTemporaryFiles(const std::filesystem::path& folder, std::chrono::seconds minimumAge) {
  int removed = 0;
  const std::time_t now = std::time(nullptr);
  for (const std::string& name : ListFolder(folder)) {
    if (!isTemporaryDownloadName(name))
      continue;
    const std::filesystem::path file = folder / name;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    // A write time in the future gives a negative age, so such a file stays.
    if (now - st.st_mtime < minimumAge.count())
      continue;
    if (::unlink(file.c_str()) == 0)
      ++removed;
  }
  return removed;
}

}  // namespace

bool isStagingName(std::string_view name) {
  return name.substr(0, sizeof kStagingPrefix - 1) == kStagingPrefix;
}

bool isTemporaryDownloadName(std::string_view name) {
  // One dot, eight characters and ".tmp" make 13, as in ".a1B2c3D4.tmp".
  if (name.size() != 13 || name[0] != '.' || name.substr(9) != ".tmp")
    return false;
  for (std::size_t k = 1; k < 9; ++k) {
    if (!std::isalnum(static_cast<unsigned char>(name[k])))
      return false;
  }
  return true;
}

std::unique_ptr<StagingFolder> StagingFolder::Create(const std::filesystem::path& toolFolder,
                                                     int& error) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string pattern = (toolFolder / (std::string(kStagingPrefix) + "XXXXXX")).string();
    // mkdtemp replaces the X's in place, so afterwards `pattern` is the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = errno;
      return nullptr;
    }
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      ::rmdir(pattern.c_str());
      return nullptr;
    }
    // A cleaning launcher may have taken the new folder for an abandoned one
    // before the lock was in place; then it is gone, and another is made.
    struct stat st {};
    // The link count is read only once the lock is held; read earlier, the folder could still
    // vanish in between.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      return std::unique_ptr<StagingFolder>(new StagingFolder(pattern, fd));
    }
    ::close(fd);
  }
  error = EAGAIN;
  return nullptr;
}

StagingFolder::~StagingFolder() {
  // Removed while still locked, so no cleaner works on it at the same time.
  removeFolderTree(path_);
  ::close(fd_);
}

CleanResult cleanDataFolder(const std::filesystem::path& dataFolder,
                            std::chrono::seconds minimumAge) {
  CleanResult result;
  result.temporaryFiles += RemoveOldTemporaryFiles(dataFolder, minimumAge);
  const std::filesystem::path tools = dataFolder / "Tools";
  for (const std::string& line : ListFolder(tools)) {
    if (!IsFolder(tools / line))
      continue;
    for (const std::string& tool : ListFolder(tools / line)) {
      const std::filesystem::path toolFolder = tools / line / tool;
      if (!IsFolder(toolFolder))
        continue;
      for (const std::string& name : ListFolder(toolFolder)) {
        if (isStagingName(name) && IsFolder(toolFolder / name) &&
            RemoveAbandonedStaging(toolFolder / name)) {
          ++result.stagingFolders;
        }
      }
      result.temporaryFiles += RemoveOldTemporaryFiles(toolFolder, minimumAge);
    }
  }
  return result;
}

}  // namespace toolharbor
