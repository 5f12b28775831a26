// Installing and starting tool versions, free of any window toolkit. The
// window and the command line drive the same flows through InstallHost.
//
// Tools folder layout below the launcher's data folder (Places.h):
//   Tools/<line>/<tool>/<version folder>/<exeName>
// Nothing is created, downloaded, unpacked or started for a tool that is not
// usable, nor for a version folder name that is not one plain folder name.
#pragma once

#include "Catalog.h"
#include "Download.h"
#include "Minisign.h"
#include "Unpack.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace toolharbor {

// What the install flow needs from its driver (window or command line).
class InstallHost {
 public:
  virtual ~InstallHost() = default;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  // Fetches `url` into `file` with progress; true on success.
  virtual bool Download(const std::string& url, const std::filesystem::path& file) = 0;
  // A failure that stops the flow (a message box with a stop icon).
  virtual void ShowStopMessage(const std::string& text) = 0;
};

// Runs `downloader` and reports its progress to `host` as status text and
// progress value; for InstallHost::Download implementations.
bool DownloadWithProgress(const Downloader& downloader, InstallHost& host, const std::string& url,
                          const std::filesystem::path& file);

// A version folder name: not empty, not "." or "..", no separator, ":" or
// NUL.
bool isPlainFolderName(std::string_view name);

// <dataFolder>/Tools/<line>/<name>
std::filesystem::path toolFolder(const std::filesystem::path& dataFolder, const ToolRecord& tool);
// The tool's program in a version folder; exeName's "\" and "/" both
// separate.
std::filesystem::path programPath(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                                  std::string_view versionFolder);
// Whether the program of that version is present (a regular file).
bool programExists(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                   std::string_view versionFolder);

// Creates Tools, Tools/<line> and the tool folder where missing. Failures
// are ignored; false for a tool that is not usable.
bool ensureToolFolders(const std::filesystem::path& dataFolder, const ToolRecord& tool);

// The tool folder's subfolders that hold the tool's program, in the order
// the file system lists them. Symbolic links are not listed.
std::vector<std::string> listInstalledVersions(const std::filesystem::path& dataFolder,
                                               const ToolRecord& tool);

enum class InstallOutcome {
  kNothing,         // tool not usable or version folder not a plain name
  kDownloadFailed,  // status "Download fail !"
  kInstalled,       // unpacked; the driver refreshes its buttons
  kStopped,         // a file could not be deleted; the message was shown
};

// The Download button: downloads the tool's archive into the version folder
// named by `versionEntry`, unpacks it there lifting its top folder, and
// removes the archive and the top folder.
InstallOutcome installToolVersion(InstallHost& host, const std::filesystem::path& dataFolder,
                                  const ToolRecord& tool, std::string_view versionEntry,
                                  const DeleteFileFn& deleteFile = DeleteFileDefault);

enum class LaunchOutcome {
  kNothing,      // tool not usable or version folder not a plain name
  kMissing,      // no program file
  kRefused,      // the publisher signature did not verify
  kStartFailed,  // the process could not be started
  kStarted,
};

struct LaunchResult {
  LaunchOutcome outcome = LaunchOutcome::kNothing;
  SignatureCheck check = SignatureCheck::kNoSignatureFile;
  std::string detail;
};

// The Execute button. The program file is opened once; its signature is
// verified on that open file, and an executable is started from that same
// file (no arguments, the launcher's current folder, detached in its own
// session). Anything that is not an executable regular file is handed to
// xdg-open. Remaining race: a process that may write the file can still
// change it between the check and the start, and xdg-open opens by path.
LaunchResult launchTool(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                        std::string_view versionEntry,
                        const std::vector<MinisignPublicKey>& trusted);

}  // namespace toolharbor
