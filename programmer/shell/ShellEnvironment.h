// What FlashQuill learns about its surroundings at start-up: its own file,
// its name, the user's locale and the adapter library it runs with. The
// program takes them from the process; tests hand in their own, so the main
// window can run from a scratch folder.
#pragma once

#include <filesystem>
#include <string>

namespace fq::shell {

struct ShellEnvironment {
  // Full path of the running program file; empty when it cannot be found.
  // The settings file lives beside it.
  std::string programPath;
  // Application name for titles and captions: the program file's name
  // without its extension.
  std::string appName;
  // The user's locale, which picks the first language.
  std::string localeName;
  // The file whose version note is the program's own version.
  std::filesystem::path versionFile;
  // The adapter library the loader opened, for its version; empty: the
  // library file in the program folder.
  std::string libraryFile;

  static ShellEnvironment FromProcess();
};

}  // namespace fq::shell
