/*
 * Installs tool versions from downloaded archives and starts the installed programs. An install
 * builds everything in a staging folder inside the tool folder, checks the program's signature
 * there or asks for consent, and makes the version appear with one rename as the last step. A
 * launch opens the program once, checks it by that descriptor, and hands the same descriptor to a
 * detached process. The two flows share the layout built by toolFolder and ProgramIn, and the
 * consent marker, which the install writes and the launch compares with a fresh hash. Functions
 * that take a tool and a version name check both before they build a path to open, except the
 * plain path builders, which leave that to their callers.
 */
#include "Install.h"

#include "Paths.h"
#include "ReplaceFile.h"
#include "Staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

// POSIX leaves this declaration to the program. The exec calls in StartDetached pass it on, so a
// started program inherits the launcher's environment.
extern char** environ;

namespace toolharbor {

namespace {

// lstat does not follow a link in the last path component, so a symbolic link to a program does
// not count as one. This matches the O_NOFOLLOW opens in the install and launch flows.
bool IsRegularFile(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first executable "xdg-open" on PATH; resolved before forking because
// the path search is not safe between fork and exec.
std::string FindOpener() {
  const char* path = std::getenv("PATH");
  // The fallback applies only when PATH is not set at all. A PATH that is set but empty gives one
  // empty entry, which is skipped, and the result is an empty string that launchTool reports as
  // ENOENT.
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    // An empty entry, as between the colons of "/bin::/usr/bin", would by shell custom mean the
    // current folder; here it is passed over.
    if (!folder.empty()) {
      std::string candidate = folder + "/xdg-open";
      if (::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos)
      break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

// Starts a process in its own session and does not wait for it: the
// intermediate child exits at once and is reaped here, the grandchild runs
// the program. An exec failure comes back through a close-on-exec pipe.
// `programFd` >= 0 executes that open file; otherwise `executable` is run.
int StartDetached(int programFd, const std::string& executable, std::vector<std::string> args) {
  // Built before the fork, because allocating memory in the child of a multithreaded process can
  // deadlock. The pointers refer to the strings in `args`, which is taken by value so that they
  // are writable and stay alive until exec. The list must end with a null pointer.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  int report[2];
  // Both ends close on exec. A successful exec therefore closes the last write end and the parent
  // reads end of file, while a failed one leaves the grandchild alive to write its errno first.
  if (::pipe2(report, O_CLOEXEC) != 0)
    return errno;
  pid_t child = ::fork();
  if (child < 0) {
    int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    // The second fork leaves the program without a parent that would have to reap it: the child
    // exits, and the system adopts the grandchild. As setsid ran in the child, the grandchild is
    // in the new session but does not lead it, so it cannot pick up a controlling terminal by
    // accident.
    pid_t grandchild = ::fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        int error = errno;
        (void)!::write(report[1], &error, sizeof error);
      }
      ::_exit(0);
    }
    if (programFd >= 0) {
      ::fexecve(programFd, argv.data(), environ);
      // A script needs its interpreter to reopen the file by descriptor.
      if (errno == ENOENT && ::fcntl(programFd, F_SETFD, 0) == 0) {
        ::fexecve(programFd, argv.data(), environ);
      }
    } else {
      ::execve(executable.c_str(), argv.data(), environ);
    }
    int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  // Repeats only when a signal interrupts the wait. The child exits right after its fork, so this
  // does not wait for the program itself.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The parent has closed its own write end by now; otherwise this read would never see end of
  // file. An int is small enough for a pipe to deliver whole, so the result is either a complete
  // errno or nothing, and nothing means the program was started.
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// The program below a version folder; exeName's "\" and "/" both separate.
std::filesystem::path ProgramIn(const std::filesystem::path& versionFolder,
                                const std::string& exeName) {
  // The name is split into parts because "\" is an ordinary character in a Linux file name:
  // "bin\tool.exe" must become the folder "bin" and the file "tool.exe", not one file with a
  // backslash in its name.
  std::filesystem::path path = versionFolder;
  for (const std::string& part : platform::SplitForeignPath(exeName))
    path /= part;
  return path;
}

// The consent to a version without a valid signature is kept beside its
// folder, where no archive can put anything: ".<folder>.unsigned", holding
// the hash of the program as it was installed.
std::filesystem::path UnsignedMarker(const std::filesystem::path& toolFolder,
                                     std::string_view versionFolder) {
  // Version folder "1.2" gives ".1.2.unsigned" in the tool folder. The name goes in unchecked, so
  // callers must have passed it through isPlainFolderName first.
  std::string name = ".";
  name += versionFolder;
  name += ".unsigned";
  return toolFolder / name;
}

constexpr char kMarkerHead[] = "blake2b-512 ";

// The marker's text for a program hash.
std::string MarkerText(const std::array<unsigned char, 64>& hash) {
  // The text is the head, 128 lower-case hex digits and a line end, 141 bytes in all. launchTool
  // compares it as a whole with the marker's content, so a change to this format makes every
  // consent given earlier stop matching.
  std::string text = kMarkerHead;
  char digits[3];
  for (unsigned char byte : hash) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  text += '\n';
  return text;
}

// Nothing when the file is missing, cannot be opened or is a symbolic link. Reading ends once
// about 4096 bytes are held, far above the 141 of a marker, so an oversized file is cut short and
// simply does not match.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::string text;
  char chunk[512];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0 && text.size() < 4096)
    text.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

}  // namespace

void InstallHost::Unpacking(std::uint64_t index, std::uint64_t count) {
  // `index` entries are done before the current one, so entry 3 of 12 shows 25 percent.
  SetProgress(ProgressPercent(index, count));
}

bool DownloadWithProgress(const Downloader& downloader, InstallHost& host, const std::string& url,
                          const std::filesystem::path& file, std::uint64_t maxBytes,
                          std::string* error) {
  DownloadLimits limits;
  limits.maxBytes = maxBytes;
  limits.cancel = host.CancelFlag();
  // The callback holds `host` by reference, which works because Download reports on the calling
  // thread and returns before `host` can go away. A host without a cancel flag passes null, and
  // the download then cannot be stopped by the user.
  return downloader.Download(
      url, file,
      [&host](std::uint64_t soFar, std::uint64_t total, const std::string& text) {
        host.SetStatus(ProgressStatusText(soFar, total, text));
        host.SetProgress(ProgressPercent(soFar, total));
      },
      error, limits);
}

bool isPlainFolderName(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  // "\" is refused along with "/" because names from other systems use it as a separator, and NUL
  // because it would cut the path short when it reaches a system call as a C string.
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0')
      return false;
  }
  return true;
}

std::filesystem::path toolFolder(const std::filesystem::path& dataFolder, const ToolRecord& tool) {
  // With operator/ an absolute part would replace everything before it, so line and name must come
  // from a tool that passed isUsable. The callers here check that first.
  return dataFolder / "Tools" / tool.line / tool.name;
}

std::filesystem::path programPath(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                                  std::string_view versionFolder) {
  return ProgramIn(toolFolder(dataFolder, tool) / std::string(versionFolder), tool.exeName);
}

bool programExists(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                   std::string_view versionFolder) {
  if (!isUsable(tool) || !isPlainFolderName(versionFolder))
    return false;
  return IsRegularFile(programPath(dataFolder, tool, versionFolder));
}

bool ensureToolFolders(const std::filesystem::path& dataFolder, const ToolRecord& tool) {
  if (!isUsable(tool))
    return false;
  // mkdir creates one level at a time, so the order is from the outside in. An existing folder
  // makes it fail with EEXIST, which is the normal case after the first install; any real trouble
  // shows when the staging folder is created below.
  std::filesystem::path path = dataFolder / "Tools";
  ::mkdir(path.c_str(), 0755);
  path /= tool.line;
  ::mkdir(path.c_str(), 0755);
  path /= tool.name;
  ::mkdir(path.c_str(), 0755);
  return true;
}

std::vector<std::string> listInstalledVersions(const std::filesystem::path& dataFolder,
                                               const ToolRecord& tool) {
  std::vector<std::string> versions;
  if (!isUsable(tool))
    return versions;
  std::filesystem::path folder = toolFolder(dataFolder, tool);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return versions;
  while (dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    // Staging folders live beside the version folders and may hold a complete unpacked program, so
    // without this test a running install could be listed as an installed version.
    if (name == "." || name == ".." || isStagingName(name))
      continue;
    struct stat st {};
    // Looks the entry up relative to the open folder and without following links, so a link to a
    // folder is not listed. The consent markers are regular files and drop out here too.
    if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
      continue;
    }
    if (programExists(dataFolder, tool, name))
      versions.push_back(name);
  }
  ::closedir(dir);
  return versions;
}

std::uint64_t InstallByteLimit(std::uint64_t setting, std::uint64_t freeBytes) {
  // The comparison also keeps the subtraction from wrapping around. With 1 GiB free and a setting
  // of 2 GiB the limit is 768 MiB; with 256 MiB free or less it is 0.
  return freeBytes > kFreeSpaceMargin ? std::min(setting, freeBytes - kFreeSpaceMargin) : 0;
}

std::uint64_t InstallByteLimit(std::uint64_t setting, const std::filesystem::path& folder) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0)
    return 0;
  // f_bavail counts the blocks open to ordinary users, leaving out those reserved for root, in
  // units of f_frsize. The cast makes the product 64 bits wide on systems with narrower counters.
  return InstallByteLimit(setting, static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize);
}

InstallResult installToolVersion(InstallHost& host, const std::filesystem::path& dataFolder,
                                 const ToolRecord& tool, std::string_view versionEntry,
                                 const InstallSettings& settings) {
  InstallResult result;
  const std::string folder = versionFolderOf(versionEntry);
  if (!isUsable(tool) || !isPlainFolderName(folder))
    return result;
  if (programExists(dataFolder, tool, folder)) {
    result.outcome = InstallOutcome::kAlreadyInstalled;
    return result;
  }
  ensureToolFolders(dataFolder, tool);
  const std::filesystem::path tools = toolFolder(dataFolder, tool);
  const std::filesystem::path versionFolder = tools / folder;
  const std::atomic<bool>* cancel = host.CancelFlag();
  // A host may have no flag, so null counts as not cancelled. Both this and the two lambdas below
  // share `result`, and each of those returns it for use as `return stop();` or `return
  // fail(...)`.
  auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  auto stop = [&] {
    host.SetProgress(0);
    host.SetStatus("Cancelled !");
    result.outcome = InstallOutcome::kCancelled;
    return result;
  };
  auto fail = [&](InstallOutcome outcome, const std::string& detail) {
    host.SetProgress(0);
    host.SetStatus((outcome == InstallOutcome::kDeclined ? "Not installed: " : "Install fail: ") +
                   detail);
    result.outcome = outcome;
    result.detail = detail;
    return result;
  };

  host.SetProgress(0);
  host.SetStatus("");
  int error = 0;
  // The staging folder lies in the tool folder, hence normally on the same file system as the
  // final place, since rename cannot move a folder across file systems. The object owns the
  // folder, so every return below cleans up through it.
  const std::unique_ptr<StagingFolder> staging = StagingFolder::Create(tools, error);
  if (!staging)
    return fail(InstallOutcome::kFailed, FileErrorText(tools, error));
  if (!host.Download(tool.url, staging->archive(),
                     InstallByteLimit(settings.maxInstallBytes, tools))) {
    // A download cut off by the user also returns false; only the flag tells it from a real
    // failure.
    if (cancelled())
      return stop();
    host.SetProgress(0);
    host.SetStatus("Download fail !");
    result.outcome = InstallOutcome::kDownloadFailed;
    return result;
  }
  host.SetProgress(0);
  host.SetStatus("Download complete !");

  // The limit is taken after the download, from the space the archive left.
  UnpackOptions options;
  options.maxBytes = InstallByteLimit(settings.maxInstallBytes, tools);
  options.cancel = cancel;
  options.onEntry = [&host](std::uint64_t index, std::uint64_t count) {
    host.Unpacking(index, count);
  };
  const std::filesystem::path tree = staging->tree();
  if (::mkdir(tree.c_str(), 0755) != 0)
    return fail(InstallOutcome::kFailed, FileErrorText(tree, errno));
  const UnpackResult unpacked = unpackArchive(staging->archive(), tree, options);
  ::unlink(staging->archive().c_str());
  host.SetProgress(0);
  if (unpacked.result == ZipResult::kCancelled)
    return stop();
  if (!unpacked.ok()) {
    std::string detail = ZipResultText(unpacked.result);
    if (!unpacked.failedEntry.empty())
      detail += ": " + unpacked.failedEntry;
    return fail(InstallOutcome::kFailed, detail);
  }

  // A top name that could not be a folder below the version folder was never
  // unpacked, so there is nothing of it to remove; an empty one names the
  // whole tree, as an archive without entries leaves nothing to install.
  std::vector<std::string> parts;
  if (SplitSafeName(unpacked.top, parts)) {
    std::filesystem::path topFolder = tree;
    for (const std::string& part : parts)
      topFolder /= part;
    RemoveResult removed = removeFolderTree(topFolder, settings.deleteFile);
    if (!removed.ok) {
      host.ShowStopMessage(FileErrorText(removed.failedFile, removed.error));
      result.outcome = InstallOutcome::kStopped;
      result.detail = FileErrorText(removed.failedFile, removed.error);
      return result;
    }
  }

  // Opened once, checked and hashed through this descriptor, so the signature check and the
  // consent hash concern the same file even if the name is replaced meanwhile. O_NOFOLLOW refuses
  // a program that the archive delivers as a symbolic link.
  const std::filesystem::path program = ProgramIn(tree, tool.exeName);
  const int programFd = ::open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (programFd < 0 || ::fstat(programFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (programFd >= 0)
      ::close(programFd);
    return fail(InstallOutcome::kFailed, "the archive holds no " + tool.exeName);
  }
  const SignatureCheck check = VerifyProgram(programFd, program, settings.trustedKeys,
                                             ToolBinding(tool.line, tool.name, folder));
  std::optional<std::array<unsigned char, 64>> consentedHash;
  if (check != SignatureCheck::kOk) {
    host.SetStatus(std::string("Not verified: ") + SignatureCheckText(check));
    if (!host.Confirm(kUnsignedQuestion)) {
      ::close(programFd);
      return fail(InstallOutcome::kDeclined, SignatureCheckText(check));
    }
    // VerifyProgram may have read the file to its end, and HashFileDescriptor starts at the
    // current position, so without the rewind the hash could cover nothing. If no hash can be had
    // the install fails, since launchTool would have nothing to match the consent against.
    if (::lseek(programFd, 0, SEEK_SET) == 0)
      consentedHash = HashFileDescriptor(programFd);
    if (!consentedHash) {
      ::close(programFd);
      return fail(InstallOutcome::kFailed, FileErrorText(program, EIO));
    }
  }
  ::close(programFd);
  // The question may have stood open for a while, so the flag is read once more. This is the last
  // point where a cancel counts; from here on the version is put in place or an error is reported.
  if (cancelled())
    return stop();

  // The consent goes in place before the version does; a consent without its
  // version does nothing, since it only matches this very program.
  const std::filesystem::path marker = UnsignedMarker(tools, folder);
  // A signed version removes a marker left by an earlier unsigned one. installedWithoutSignature
  // only looks whether the marker exists, so a stale one would label the new version as unsigned.
  if (consentedHash) {
    if (int written = platform::ReplaceFile(marker, MarkerText(*consentedHash)); written != 0) {
      return fail(InstallOutcome::kFailed, FileErrorText(marker, written));
    }
  } else {
    ::unlink(marker.c_str());
  }
  struct stat old {};
  const bool replacing = ::lstat(versionFolder.c_str(), &old) == 0;
  // Something already bears the name, but programExists found no program in it. It is moved into
  // the staging folder rather than deleted, so that it can be put back if the next rename fails.
  // The errno is saved at once because the clean-up calls may overwrite it.
  if (replacing && ::rename(versionFolder.c_str(), staging->aside().c_str()) != 0) {
    const int moveError = errno;
    if (consentedHash)
      ::unlink(marker.c_str());
    return fail(InstallOutcome::kFailed, FileErrorText(versionFolder, moveError));
  }
  // RENAME_NOREPLACE makes this fail if the name has been taken again since the move above, for
  // example by a second launcher installing the same version; a plain rename could replace an
  // empty folder unnoticed.
  if (::renameat2(AT_FDCWD, tree.c_str(), AT_FDCWD, versionFolder.c_str(), RENAME_NOREPLACE) != 0) {
    const int moveError = errno;
    if (replacing)
      ::rename(staging->aside().c_str(), versionFolder.c_str());
    if (consentedHash)
      ::unlink(marker.c_str());
    return fail(InstallOutcome::kFailed, FileErrorText(versionFolder, moveError));
  }
  result.outcome = InstallOutcome::kInstalled;
  result.withoutSignature = consentedHash.has_value();
  return result;
}

bool installedWithoutSignature(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                               std::string_view versionFolder) {
  if (!isUsable(tool) || !isPlainFolderName(versionFolder))
    return false;
  struct stat st {};
  // Only the marker's presence is tested, not its hash; whether it still matches the program is
  // decided by launchTool.
  return ::lstat(UnsignedMarker(toolFolder(dataFolder, tool), versionFolder).c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

std::vector<std::string> versionListEntries(const std::filesystem::path& dataFolder,
                                            const ToolRecord& tool) {
  const std::vector<std::string> installed = listInstalledVersions(dataFolder, tool);
  std::vector<std::string> entries = buildVersionList(installed, tool);
  // The same index is used for both lists, so this relies on buildVersionList putting the
  // installed versions first and in the order given.
  for (std::size_t k = 0; k < installed.size(); ++k) {
    if (installedWithoutSignature(dataFolder, tool, installed[k]))
      entries[k] += kUnsignedMark;
  }
  return entries;
}

LaunchResult launchTool(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                        std::string_view versionEntry,
                        const std::vector<MinisignPublicKey>& trusted) {
  LaunchResult result;
  const std::string folder = versionFolderOf(versionEntry);
  if (!isUsable(tool) || !isPlainFolderName(folder))
    return result;
  const std::filesystem::path program = programPath(dataFolder, tool, folder);

  int fd = ::open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0)
      ::close(fd);
    result.outcome = LaunchOutcome::kMissing;
    result.detail = program.string();
    return result;
  }
  result.check = VerifyProgram(fd, program, trusted, ToolBinding(tool.line, tool.name, folder));
  if (result.check != SignatureCheck::kOk) {
    // A version installed without a valid signature starts only as the very
    // program the user consented to.
    const std::optional<std::string> marker =
        ReadSmallFile(UnsignedMarker(toolFolder(dataFolder, tool), folder));
    std::optional<std::array<unsigned char, 64>> hash;
    if (marker && ::lseek(fd, 0, SEEK_SET) == 0)
      hash = HashFileDescriptor(fd);
    // A missing marker leaves `hash` empty, so this one test covers no marker, an unreadable
    // program and a program changed since the consent, and `marker` is dereferenced only when it
    // is set.
    if (!hash || *marker != MarkerText(*hash)) {
      ::close(fd);
      result.outcome = LaunchOutcome::kRefused;
      result.detail = SignatureCheckText(result.check);
      return result;
    }
    result.withoutSignature = true;
  }

  int error = 0;
  // Any of the three execute bits sends the file to exec, taken from the fstat of the open
  // descriptor. If the launcher's user has no right to run it, exec fails and the errno comes back
  // as kStartFailed.
  if (st.st_mode & 0111) {
    error = StartDetached(fd, {}, {program.string()});
  } else {
    std::string opener = FindOpener();
    error = opener.empty() ? ENOENT : StartDetached(-1, opener, {opener, program.string()});
  }
  ::close(fd);
  if (error != 0) {
    result.outcome = LaunchOutcome::kStartFailed;
    result.detail = FileErrorText(program, error);
    return result;
  }
  result.outcome = LaunchOutcome::kStarted;
  return result;
}

}  // namespace toolharbor
