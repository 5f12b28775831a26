/*
 * Checks how the program tells a portable tree from an installed one, where a user's files go in
 * each case, and how the path of a loaded library is found. The folder rules take a
 * UserEnvironment filled in by the test, so they can be checked without changing the variables of
 * the process. The portable and library checks look at real folders and at the libraries loaded
 * into this test program.
 */
#include "ProgramTree.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace platform {
namespace {

// Portable means: a folder this process may write in that is not the bin/
// folder of an installed tree.
TEST(ProgramTree, PortableTreeIsAWritableFolderOutsideAnInstalledTree) {
  fqtest::TempDir tree;
  std::filesystem::create_directories(tree / "bin");
  const std::string bin = (tree / "bin").string() + "/";
  EXPECT_TRUE(IsPortableTree(bin));
  EXPECT_TRUE(IsPortableTree(tree.path().string() + "/"));

  // Creating this one folder turns the same bin/ from portable to installed, though its
  // permissions have not changed. Being writable is therefore not enough.
  std::filesystem::create_directories(InstalledFilesFolder(bin));
  EXPECT_FALSE(IsPortableTree(bin));

  // A folder that does not exist counts as not writable, and an empty name is not taken for the
  // current folder.
  EXPECT_FALSE(IsPortableTree((tree / "missing").string() + "/"));
  EXPECT_FALSE(IsPortableTree(""));
  EXPECT_FALSE(IsWritableFolder((tree / "missing").string()));

  // Root may write in any folder; for everyone else a read-only folder is
  // not portable either.
  if (geteuid() != 0) {
    const std::filesystem::path locked = tree / "locked";
    std::filesystem::create_directories(locked);
    std::filesystem::permissions(locked, std::filesystem::perms(0555));
    EXPECT_FALSE(IsPortableTree(locked.string() + "/"));
    std::filesystem::permissions(locked, std::filesystem::perms(0755));
  }
}

TEST(ProgramTree, UserFoldersFollowTheXdgRules) {
  struct Case {
    const char* home;
    const char* xdg;  // XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME alike
    const char* config;
    const char* data;
    const char* state;
  };
  // A relative XDG value such as "x" is treated as unset, and closing slashes are removed. An
  // absolute one works even without a home. With neither to go by the result is empty, so callers
  // have to check for that before they append a name.
  const Case cases[] = {
      {"/home/u", "", "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state"},
      {"/home/u/", "", "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state"},
      {"/home/u", "/x", "/x", "/x", "/x"},
      {"/home/u", "/x//", "/x", "/x", "/x"},
      {"", "/x", "/x", "/x", "/x"},
      {"/home/u", "x", "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state"},
      {"", "x", "", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string("HOME=") + test.home + " XDG=" + test.xdg);
    UserEnvironment user;
    user.home = test.home;
    user.xdgConfigHome = test.xdg;
    user.xdgDataHome = test.xdg;
    user.xdgStateHome = test.xdg;
    EXPECT_EQ(UserConfigHome(user), test.config);
    EXPECT_EQ(UserDataHome(user), test.data);
    EXPECT_EQ(UserStateHome(user), test.state);
  }
}

TEST(ProgramTree, FirstSaveStartsBesideAPortableProgramElseAtHome) {
  struct Case {
    bool portable;
    const char* home;
    const char* folder;
  };
  // The home folder is used only for a program that is not portable. Without a home it falls back
  // to the program's folder. The result ends in a slash whether or not HOME does.
  const Case cases[] = {
      {true, "/home/u", "/opt/fq/"},   {true, "", "/opt/fq/"},  {false, "/home/u", "/home/u/"},
      {false, "/home/u/", "/home/u/"}, {false, "", "/opt/fq/"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.portable ? "portable" : "installed") + " HOME=" + test.home);
    UserEnvironment user;
    user.home = test.home;
    // Set to folders that no row expects, so a result taken from them by mistake would show.
    user.xdgConfigHome = "/cfg";
    user.xdgDataHome = "/data";
    EXPECT_EQ(FirstSaveFolderFor("/opt/fq/", test.portable, user), test.folder);
  }
}

TEST(ProgramTree, LoadedLibraryIsFoundWhereTheLoaderOpenedIt) {
  // This test program is linked with the process library from the build tree.
  const std::string path = LoadedLibraryPath("libvq_process.so");
  ASSERT_FALSE(path.empty());
  // Compares the files themselves and not the spelling of the paths, which may differ between the
  // loader and the build.
  EXPECT_TRUE(std::filesystem::equivalent(path, FQ_BINARY_DIR "/bin/libvq_process.so"));
  // The full file name is needed: a name without ".so" finds nothing, just like a library that is
  // not loaded.
  EXPECT_EQ(LoadedLibraryPath("libvq_process"), "");
  EXPECT_EQ(LoadedLibraryPath("libnothing-here.so"), "");
}

}  // namespace
}  // namespace platform
