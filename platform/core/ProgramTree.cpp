/*
 * Works out where the program finds its own files and where it keeps the user's. A tree counts as
 * portable or installed by looking at the disk, and that choice decides the first save folder.
 * Environment values are gathered in a UserEnvironment and passed along, so the folder functions
 * taking one depend on their arguments alone. The last function asks the dynamic loader for the
 * path of a loaded library.
 */
#include "ProgramTree.h"

#include "Paths.h"

#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// FQ_FILES_FROM_BIN: the installed tree's libraries folder relative to its
// programs folder, worked out from the install directories at configure time.
#ifndef FQ_FILES_FROM_BIN
#error "FQ_FILES_FROM_BIN is set by the build"
#endif

namespace platform {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string BaseFolder(const std::string& xdgValue, const std::string& home,
                       const char* belowHome) {
  std::string folder;
  // A relative value is ignored and the folder below home is used instead. With neither available
  // the result is empty, which callers must expect.
  if (!xdgValue.empty() && xdgValue.front() == '/') {
    folder = xdgValue;
  } else if (!home.empty()) {
    folder = JoinPath(home, belowHome);
  }
  // Trailing slashes go, but a lone "/" stays, since removing it would turn the root into an empty
  // path.
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return folder;
}

struct LibrarySearch {
  std::string_view fileName;
  std::string path;
};

int MatchLibrary(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<LibrarySearch*>(data);
  // Entries without a name, such as the main program's, are skipped. Returning 0 continues the
  // iteration, while the 1 below ends it at the first match.
  if (info->dlpi_name == nullptr || *info->dlpi_name == '\0') {
    return 0;
  }
  const std::string_view name = info->dlpi_name;
  if (FileNamePart(name) != search->fileName) {
    return 0;
  }
  search->path = std::string(name);
  return 1;
}

}  // namespace

std::string InstalledFilesFolder(std::string_view programFolder) {
  // The macro must expand to a string literal, because it is joined with "/" at compile time.
  return JoinPath(programFolder, FQ_FILES_FROM_BIN "/");
}

bool IsWritableFolder(std::string_view folder) {
  const std::string path(folder.empty() ? std::string_view(".") : folder);
  // Creating a file in a folder takes search permission as well as write permission, so both are
  // asked for.
  return ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool IsPortableTree(std::string_view programFolder) {
  // The empty case must be caught here, because IsWritableFolder would test the current folder
  // instead.
  if (programFolder.empty() || !IsWritableFolder(programFolder)) {
    return false;
  }
  std::error_code error;
  // Passing `error` keeps this from throwing; a folder that cannot be examined counts as absent,
  // so the tree is then portable.
  return !std::filesystem::is_directory(InstalledFilesFolder(programFolder), error);
}

UserEnvironment UserEnvironment::FromProcess() {
  UserEnvironment user;
  user.home = Variable("HOME");
  user.xdgConfigHome = Variable("XDG_CONFIG_HOME");
  user.xdgDataHome = Variable("XDG_DATA_HOME");
  user.xdgStateHome = Variable("XDG_STATE_HOME");
  return user;
}

std::string UserConfigHome(const UserEnvironment& user) {
  return BaseFolder(user.xdgConfigHome, user.home, ".config");
}

std::string UserDataHome(const UserEnvironment& user) {
  return BaseFolder(user.xdgDataHome, user.home, ".local/share");
}

std::string UserStateHome(const UserEnvironment& user) {
  return BaseFolder(user.xdgStateHome, user.home, ".local/state");
}

std::string FirstSaveFolderFor(std::string_view programFolder, bool portable,
                               const UserEnvironment& user) {
  // Without a home folder even an installed program falls back to its own folder, which is
  // returned unchanged.
  if (portable || user.home.empty()) {
    return std::string(programFolder);
  }
  std::string folder = user.home;
  if (folder.back() != '/') {
    folder += '/';
  }
  return folder;
}

std::string FirstSaveFolder(std::string_view programFolder) {
  return FirstSaveFolderFor(programFolder, IsPortableTree(programFolder),
                            UserEnvironment::FromProcess());
}

std::string LoadedLibraryPath(std::string_view fileName) {
  // The file name must match in full, so "libx.so" does not find "libx.so.1". The path stays empty
  // when no loaded library matches.
  LibrarySearch search{fileName, {}};
  dl_iterate_phdr(&MatchLibrary, &search);
  return search.path;
}

}  // namespace platform
