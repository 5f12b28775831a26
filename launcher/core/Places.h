// Where the launcher reads its settings and keeps what it downloads.
//
// A portable tree keeps everything beside the program: toolharbor.ini, the
// catalogue copy, the Tools folder with the tools' pictures, and the help
// file. An installed program never writes beside itself: it keeps its data in
// $XDG_DATA_HOME/ToolHarbor and reads $XDG_CONFIG_HOME/ToolHarbor/
// toolharbor.ini, or else the template installed with its libraries.
#pragma once

#include "ProgramTree.h"

#include <filesystem>
#include <string_view>

namespace toolharbor {

struct LauncherPlaces {
  std::filesystem::path dataFolder;     // catalogue copy, Tools/, pictures
  std::filesystem::path settingsFile;   // the toolharbor.ini that is read
  std::filesystem::path shippedFolder;  // files that come with the program (help)
};

// Everything in `folder`: a portable tree.
LauncherPlaces portablePlaces(const std::filesystem::path& folder);

// The choice for a program in `programFolder`; `portable` as
// platform::IsPortableTree says. Outside a portable tree the user's
// toolharbor.ini is taken when that file exists, else the installed
// template. When the environment names no data folder at all the data stays
// in the program folder, where writing fails visibly rather than somewhere
// unexpected.
LauncherPlaces chooseLauncherPlaces(std::string_view programFolder, bool portable,
                                    const platform::UserEnvironment& user);

// The places of the running program; makes the data folder when it is
// missing.
LauncherPlaces launcherPlacesOfProcess();

}  // namespace toolharbor
