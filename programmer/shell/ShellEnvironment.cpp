#include "ShellEnvironment.h"

#include "Paths.h"
#include "Settings.h"
#include "VersionInfo.h"

namespace fq {

ShellEnvironment ShellEnvironment::FromProcess() {
  ShellEnvironment environment;
  environment.versionFile = platform::CurrentExecutablePath();
  environment.programPath = environment.versionFile.string();
  environment.appName = platform::ApplicationName();
  environment.localeName = UserLocaleName();
  return environment;
}

}  // namespace fq
