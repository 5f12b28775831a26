// The launcher's command line, for scripts and for use without a display:
//   --list                         lines, tools and their version lists
//   --install LINE/TOOL[/VERSION]  installs a version (default: the
//                                  catalogue's version); a program without
//                                  a valid signature only with
//                                  --allow-unsigned, as the command line
//                                  never asks
//   --run LINE/TOOL/VERSION        starts an installed version
// together with the settings options (Settings.h). Every command first
// cleans what dead installs left (Staging.h) and downloads the catalogue as
// the window does at start-up, falling back to the file of an earlier run.
#pragma once

#include "Places.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace toolharbor {

// Exit codes.
inline constexpr int kCliOk = 0;
inline constexpr int kCliFailed = 1;
inline constexpr int kCliUsage = 2;

// Whether the arguments ask for the command line rather than the window.
bool IsCliRequest(int argc, char** argv);

// Runs the command line in the running program's places (Places.h).
int RunCli(int argc, char** argv);

// The same with explicit places and streams; `args` excludes the program
// name.
int RunCliIn(const LauncherPlaces& places, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err);

}  // namespace toolharbor
