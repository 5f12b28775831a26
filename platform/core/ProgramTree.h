// Where the programs' own files are, and where a program may write.
//
// A portable tree (the build tree, a copied folder) keeps everything in one
// writable folder: programs, libraries, shipped data and whatever the
// programs write. An installed tree keeps the programs in bin/ and the
// libraries and shipped data in lib/flashquill/ beside it; nothing is
// written there, and what the programs write goes below the user's XDG
// base folders instead.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The installed tree's folder of libraries and shipped data as seen from the
// programs' folder `programFolder` (which ends with "/"), ending with "/".
std::string InstalledFilesFolder(std::string_view programFolder);

// Whether this process may create files in `folder`.
bool IsWritableFolder(std::string_view folder);

// A program folder that is writable and is not the bin/ folder of an
// installed tree. The second test matters when root runs an installed
// program: /usr/bin is writable then, but still not ours to write in.
bool IsPortableTree(std::string_view programFolder);

// The parts of the environment that name the user's folders; an empty text
// stands for an unset variable.
struct UserEnvironment {
  std::string home;
  std::string xdgConfigHome;
  std::string xdgDataHome;
  std::string xdgStateHome;

  static UserEnvironment FromProcess();
};

// $XDG_CONFIG_HOME when it is an absolute path (the XDG rule: a relative one
// is ignored), else $HOME/.config; empty when neither is known. Neither ends
// with "/".
std::string UserConfigHome(const UserEnvironment& user);
// The same for $XDG_DATA_HOME and $HOME/.local/share.
std::string UserDataHome(const UserEnvironment& user);
// The same for $XDG_STATE_HOME and $HOME/.local/state.
std::string UserStateHome(const UserEnvironment& user);

// Where a save dialog starts when nothing was saved yet, ending with "/":
// the program folder of a portable tree; else the user's home folder, since
// the program's own folder takes no files. The program folder again when no
// home is known.
std::string FirstSaveFolderFor(std::string_view programFolder, bool portable,
                               const UserEnvironment& user);
// The same for the program in `programFolder` and this process's environment.
std::string FirstSaveFolder(std::string_view programFolder);

// The path the dynamic loader opened for the loaded shared library whose
// file name is `fileName` (e.g. "libvantic.so"); empty when none is loaded.
std::string LoadedLibraryPath(std::string_view fileName);

}  // namespace platform
