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
#include "Settings.h"
#include "Unpack.h"

#include <atomic>
#include <cstdint>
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
  // Fetches `url` into `file` with progress, failing as soon as more than
  // `maxBytes` arrive or the cancel flag is set; true on success.
  virtual bool Download(const std::string& url, const std::filesystem::path& file,
                        std::uint64_t maxBytes) = 0;
  // A failure that stops the flow (a message box with a stop icon).
  virtual void ShowStopMessage(const std::string& text) = 0;
  // A yes-or-no question; true for yes. The command line answers from its
  // options and never asks.
  virtual bool Confirm(const std::string& question) = 0;
  // Called before each archive entry is unpacked; shows the share done.
  virtual void Unpacking(std::uint64_t index, std::uint64_t count);
  // Becomes true once the user asks to stop the running download or
  // unpacking; null when nobody can.
  virtual const std::atomic<bool>* CancelFlag() const { return nullptr; }
};

// Runs `downloader` and reports its progress to `host` as status text and
// progress value, with the cap and the host's cancel flag; for
// InstallHost::Download implementations.
bool DownloadWithProgress(const Downloader& downloader, InstallHost& host, const std::string& url,
                          const std::filesystem::path& file, std::uint64_t maxBytes,
                          std::string* error = nullptr);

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
// the file system lists them. Symbolic links and staging folders are not
// listed.
std::vector<std::string> listInstalledVersions(const std::filesystem::path& dataFolder,
                                               const ToolRecord& tool);

// Free space an install always leaves on the disk.
inline constexpr std::uint64_t kFreeSpaceMargin = 256ull << 20;

// The most one install may write: the setting, but never more than the
// free space less the margin.
std::uint64_t InstallByteLimit(std::uint64_t setting, std::uint64_t freeBytes);
// The same with the free space of the disk that holds `folder` (0 when it
// cannot be told).
std::uint64_t InstallByteLimit(std::uint64_t setting, const std::filesystem::path& folder);

// The question asked before a program without a valid publisher signature
// is installed.
inline constexpr char kUnsignedQuestion[] =
    "This tool has no valid publisher signature. Install anyway?";

struct InstallSettings {
  std::vector<MinisignPublicKey> trustedKeys;
  std::uint64_t maxInstallBytes = kDefaultMaxInstallBytes;
  DeleteFileFn deleteFile = DeleteFileDefault;
};

enum class InstallOutcome {
  kNothing,           // tool not usable or version folder not a plain name
  kAlreadyInstalled,  // the version's program is there; nothing was done
  kDownloadFailed,    // status "Download fail !"
  kFailed,            // refused or damaged archive, no program, disk trouble
  kDeclined,          // no valid signature, and the answer was no
  kCancelled,         // the user stopped it; status "Cancelled !"
  kStopped,           // a file could not be deleted; the message was shown
  kInstalled,         // the version folder is in place
};

struct InstallResult {
  InstallOutcome outcome = InstallOutcome::kNothing;
  std::string detail;             // why it failed or was declined
  bool withoutSignature = false;  // installed after the question was answered yes
};

// The Download button. All or nothing: the archive is downloaded into a
// staging folder in the tool folder (at most the install limit) and
// unpacked there, lifting its top folder. Every entry must unpack to its declared size and CRC-32
// within the install limit, the tool's program must be there, and a program without a valid
// publisher signature is installed only when Confirm says yes (the consent is remembered with the
// program's hash). Only then does one rename make the version folder appear; a version folder left
// without its program by an earlier failure is moved aside first and removed with the staging
// folder. Whatever fails, the staging folder goes and nothing else changes.
InstallResult installToolVersion(InstallHost& host, const std::filesystem::path& dataFolder,
                                 const ToolRecord& tool, std::string_view versionEntry,
                                 const InstallSettings& settings = {});

// Whether the version was installed without a valid signature, with consent.
bool installedWithoutSignature(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                               std::string_view versionFolder);

// The version list as the window and --list show it: buildVersionList over
// the installed versions, each installed without a signature marked
// " (unsigned)".
std::vector<std::string> versionListEntries(const std::filesystem::path& dataFolder,
                                            const ToolRecord& tool);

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
  // Started without a valid signature, as consented to at install.
  bool withoutSignature = false;
  std::string detail;
};

// The Execute button. The program file is opened once; its signature is
// verified on that open file (or, for a version installed without one, its
// hash compared with the one consented to), and an executable is started
// from that same file (no arguments, the launcher's current folder, detached in its own
// session). Anything that is not an executable regular file is handed to
// xdg-open. Remaining race: a process that may write the file can still
// change it between the check and the start, and xdg-open opens by path.
LaunchResult launchTool(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                        std::string_view versionEntry,
                        const std::vector<MinisignPublicKey>& trusted);

}  // namespace toolharbor
