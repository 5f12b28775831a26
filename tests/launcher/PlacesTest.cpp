/*
 * Runs chooseLauncherPlaces over a table of environments and compares the data folder, settings
 * file and shipped folder it returns. The user's folders are passed in a struct, so the variables
 * of the test process play no part. The settings path depends on which files exist, so the folders
 * and the one ini file are made before the cases run.
 */
#include "Places.h"

#include <gtest/gtest.h>

#include "LauncherTestSupport.h"
#include "TempDir.h"

#include <string>

namespace toolharbor {
namespace {

namespace fs = std::filesystem;

// Where the catalogue, the tools and the settings are, for a portable and an
// installed program, with the XDG variables set, unset or not usable.
TEST(Places, PortableKeepsEverythingBesideTheProgramInstalledUsesTheUserFolders) {
  fqtest::TempDir root;
  const fs::path bin = root / "usr/bin";
  // The program folder goes in with a trailing slash, but the expected paths have none; path
  // comparison tells the two apart, so the result must drop it.
  const std::string programFolder = bin.string() + "/";
  // The installed libraries folder, e.g. usr/lib/flashquill.
  const fs::path shipped =
      fs::path(platform::InstalledFilesFolder(programFolder)).lexically_normal().parent_path();
  // Nothing is created below home, so cases that rely on HOME find no settings file there.
  const fs::path home = root / "home";
  const fs::path xdg = root / "xdg";
  fs::create_directories(bin);
  fs::create_directories(shipped);
  // Only this configuration folder holds a toolharbor.ini of the user's own.
  fs::create_directories(xdg / "config/ToolHarbor");
  // Cases that reach this file expect it as their settings; the other installed ones fall back to
  // the shipped toolharbor.ini.
  thtest::WriteFile(xdg / "config/ToolHarbor/toolharbor.ini", "[ToolHarbor]\n");

  struct Case {
    const char* name;
    bool portable;
    std::string home;
    std::string xdgConfigHome;
    std::string xdgDataHome;
    fs::path data;
    fs::path settings;
    fs::path shipped;
  };
  // Portable cases expect bin for everything, whatever the variables say. Installed ones take an
  // absolute XDG folder first, then the default below HOME. The relative values "config" and
  // "data" count as unset, so that row expects the same as HOME alone. With no user folder known,
  // data falls back to bin.
  const Case cases[] = {
      {"portable, XDG set", true, home.string(), (xdg / "config").string(), (xdg / "data").string(),
       bin, bin / "toolharbor.ini", bin},
      {"portable, nothing set", true, "", "", "", bin, bin / "toolharbor.ini", bin},
      {"installed, XDG set, own settings", false, home.string(), (xdg / "config").string(),
       (xdg / "data").string(), xdg / "data/ToolHarbor", xdg / "config/ToolHarbor/toolharbor.ini",
       shipped},
      {"installed, HOME only: template", false, home.string(), "", "",
       home / ".local/share/ToolHarbor", shipped / "toolharbor.ini", shipped},
      {"installed, relative XDG ignored", false, home.string(), "config", "data",
       home / ".local/share/ToolHarbor", shipped / "toolharbor.ini", shipped},
      {"installed, XDG without HOME", false, "", (xdg / "config").string(), (xdg / "data").string(),
       xdg / "data/ToolHarbor", xdg / "config/ToolHarbor/toolharbor.ini", shipped},
      {"installed, no user folder known", false, "", "", "", bin, shipped / "toolharbor.ini",
       shipped},
  };
  for (const Case& test : cases) {
    // Adds the case's name to a failure message, since all rows share the same three checks.
    SCOPED_TRACE(test.name);
    platform::UserEnvironment user;
    user.home = test.home;
    user.xdgConfigHome = test.xdgConfigHome;
    user.xdgDataHome = test.xdgDataHome;
    const LauncherPlaces places = chooseLauncherPlaces(programFolder, test.portable, user);
    EXPECT_EQ(places.dataFolder, test.data);
    EXPECT_EQ(places.settingsFile, test.settings);
    EXPECT_EQ(places.shippedFolder, test.shipped);
  }
}

}  // namespace
}  // namespace toolharbor
