#include "Install.h"

#include "Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

extern char** environ;

namespace toolharbor {

namespace {

bool IsRegularFile(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first executable "xdg-open" on PATH; resolved before forking because
// the path search is not safe between fork and exec.
std::string FindOpener() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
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
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  int report[2];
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
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

bool DownloadWithProgress(const Downloader& downloader, InstallHost& host, const std::string& url,
                          const std::filesystem::path& file) {
  return downloader.Download(
      url, file, [&host](std::uint64_t soFar, std::uint64_t total, const std::string& text) {
        host.SetStatus(ProgressStatusText(soFar, total, text));
        host.SetProgress(ProgressPercent(soFar, total));
      });
}

bool isPlainFolderName(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0')
      return false;
  }
  return true;
}

std::filesystem::path toolFolder(const std::filesystem::path& dataFolder, const ToolRecord& tool) {
  return dataFolder / "Tools" / tool.line / tool.name;
}

std::filesystem::path programPath(const std::filesystem::path& dataFolder, const ToolRecord& tool,
                                  std::string_view versionFolder) {
  std::filesystem::path path = toolFolder(dataFolder, tool) / std::string(versionFolder);
  for (const std::string& part : platform::SplitForeignPath(tool.exeName))
    path /= part;
  return path;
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
    if (name == "." || name == "..")
      continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
      continue;
    }
    if (programExists(dataFolder, tool, name))
      versions.push_back(name);
  }
  ::closedir(dir);
  return versions;
}

InstallOutcome installToolVersion(InstallHost& host, const std::filesystem::path& dataFolder,
                                  const ToolRecord& tool, std::string_view versionEntry,
                                  const DeleteFileFn& deleteFile) {
  const std::string folder = versionFolderOf(versionEntry);
  if (!isUsable(tool) || !isPlainFolderName(folder))
    return InstallOutcome::kNothing;
  const std::filesystem::path versionFolder = toolFolder(dataFolder, tool) / folder;
  std::error_code ec;
  std::filesystem::create_directories(versionFolder, ec);

  host.SetProgress(0);
  host.SetStatus("");
  const std::filesystem::path archive = versionFolder / "tool.zip";
  if (!host.Download(tool.url, archive)) {
    host.SetProgress(0);
    host.SetStatus("Download fail !");
    return InstallOutcome::kDownloadFailed;
  }
  host.SetProgress(0);
  host.SetStatus("Download complete !");

  const std::string top = unpackArchive(archive, versionFolder);
  std::filesystem::remove(archive, ec);

  // A top name that could not be a folder below the version folder was never
  // unpacked, so there is nothing of it to remove.
  std::vector<std::string> parts;
  if (SplitSafeName(top, parts)) {
    std::filesystem::path topFolder = versionFolder;
    for (const std::string& part : parts)
      topFolder /= part;
    RemoveResult removed = removeFolderTree(topFolder, deleteFile);
    if (!removed.ok) {
      host.ShowStopMessage(FileErrorText(removed.failedFile, removed.error));
      return InstallOutcome::kStopped;
    }
  }
  return InstallOutcome::kInstalled;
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
  result.check = VerifyProgram(fd, program, trusted);
  if (result.check != SignatureCheck::kOk) {
    ::close(fd);
    result.outcome = LaunchOutcome::kRefused;
    result.detail = SignatureCheckText(result.check);
    return result;
  }

  int error = 0;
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
