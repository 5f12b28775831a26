#include "ShellEnvironment.h"

#include "Paths.h"
#include "ProgramTree.h"
#include "Settings.h"
#include "VersionInfo.h"
#include "VersionTexts.h"

namespace fq::shell {

ShellEnvironment ShellEnvironment::FromProcess() {
  ShellEnvironment environment;
  environment.versionFile = platform::CurrentExecutablePath();
  environment.programPath = environment.versionFile.string();
  environment.appName = platform::ApplicationName();
  environment.localeName = UserLocaleName();
  // Installed, the library is not beside the program; the loader knows
  // where it found it.
  environment.libraryFile = platform::LoadedLibraryPath(kLibraryFileName);
  return environment;
}

}  // namespace fq::shell
