/*
 * Runs one launcher command without a window and answers through two streams and an exit code.
 * RunCliIn() checks the form of the command before it cleans the data folder or downloads
 * anything, then refreshes the catalogue and goes on to list, install or start. Results go to the
 * output stream, while failures, status lines and notices go to the error stream, so a script can
 * read the results alone. ConsoleHost connects the install flow to the error stream and to the
 * downloader.
 */
#include "Cli.h"

#include "Catalog.h"
#include "Download.h"
#include "Install.h"
#include "Settings.h"
#include "Staging.h"

#include <algorithm>
#include <iostream>
#include <ostream>

namespace toolharbor {

namespace {

constexpr char kUsage[] =
    "usage: toolharbor [--catalog-url URL] [--ca-file FILE] [--trusted-key KEY]...\n"
    "                  (--list | --install LINE/TOOL[/VERSION] [--allow-unsigned]\n"
    "                   | --run LINE/TOOL/VERSION)\n";

// Reports the install flow on the error stream, one line per status text.
class ConsoleHost : public InstallHost {
 public:
  ConsoleHost(const Downloader& downloader, std::ostream& err, bool allowUnsigned)
      : downloader_(downloader), err_(err), allowUnsigned_(allowUnsigned) {}
  void SetStatus(const std::string& text) override {
    // An empty text would only print a blank line here.
    if (!text.empty())
      err_ << text << '\n';
  }
  void SetProgress(int) override {}
  // The caller gets only true or false, so the reason for a failure is printed here, where it is
  // known. The empty progress function is allowed; the downloader tests it before each call.
  bool Download(const std::string& url, const std::filesystem::path& file,
                std::uint64_t maxBytes) override {
    std::string error;
    DownloadLimits limits;
    limits.maxBytes = maxBytes;
    bool ok = downloader_.Download(url, file, {}, &error, limits);
    if (!ok)
      err_ << url << ": " << error << '\n';
    return ok;
  }
  void ShowStopMessage(const std::string& text) override { err_ << text << '\n'; }
  // Never asks: the only question, installing without a valid signature, is
  // answered by --allow-unsigned.
  bool Confirm(const std::string&) override { return allowUnsigned_; }

 private:
  // The downloader and the stream are borrowed and must outlive the host.
  const Downloader& downloader_;
  std::ostream& err_;
  bool allowUnsigned_;
};

// Keeps empty parts, so the count of parts is the count of slashes plus one: "A/B/v1.0" gives
// three, "A/" gives "A" and "", and an empty text gives one empty part. The callers' size checks
// rest on this.
std::vector<std::string> SplitSlash(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = text.find('/', start);
    parts.push_back(text.substr(start, slash - start));
    if (slash == std::string::npos)
      break;
    start = slash + 1;
  }
  return parts;
}

// A line of the right name without the tool does not end the search, so a later line of the same
// name is looked at too. The result points into `catalog` and is valid only while that stays alive
// and unchanged.
const ToolRecord* FindTool(const ToolCatalog& catalog, const std::string& line,
                           const std::string& name) {
  for (int i = 0; i < catalog.lineCount(); ++i) {
    if (catalog.lineName(i) != line)
      continue;
    for (int j = 0; j < catalog.toolCount(i); ++j) {
      if (catalog.tool(i, j).name == name)
        return &catalog.tool(i, j);
    }
  }
  return nullptr;
}

}  // namespace

// Looks at each argument after the program name, since settings options may stand before the
// command.
bool IsCliRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--list" || arg == "--install" || arg == "--run" || arg == "--help")
      return true;
  }
  return false;
}

int RunCli(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and a start of argv + 1 would lie past the end
  // of the range.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunCliIn(launcherPlacesOfProcess(), args, std::cout, std::cerr);
}

// Returns kCliUsage only for arguments it cannot accept; once the command is understood, a failure
// gives kCliFailed.
int RunCliIn(const LauncherPlaces& places, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
  const std::filesystem::path& dataFolder = places.dataFolder;
  Settings settings = loadSettings(places.settingsFile);
  std::vector<std::string> rest;
  std::string error;
  if (!applyCommandLine(settings, args, rest, error)) {
    err << error << '\n' << kUsage;
    return kCliUsage;
  }
  // Taken out before the command is matched, so it may stand before or after it. Only the first
  // one is removed; a second makes the size checks below fail and prints the usage.
  const auto allow = std::find(rest.begin(), rest.end(), "--allow-unsigned");
  const bool allowUnsigned = allow != rest.end();
  if (allowUnsigned)
    rest.erase(allow);
  std::string command;
  std::string target;
  if (rest.size() == 1 && rest[0] == "--list") {
    command = rest[0];
  } else if (rest.size() == 2 && (rest[0] == "--install" || rest[0] == "--run")) {
    command = rest[0];
    target = rest[1];
  } else {
    err << kUsage;
    // A lone --help also ends here: the same usage text, but with a success code.
    return rest.size() == 1 && rest[0] == "--help" ? kCliOk : kCliUsage;
  }
  std::vector<std::string> where = SplitSlash(target);
  // --install takes two or three parts, --run exactly three. --allow-unsigned with a command other
  // than --install is a usage error rather than being ignored.
  if ((command == "--install" && where.size() != 2 && where.size() != 3) ||
      (command != "--install" && allowUnsigned) || (command == "--run" && where.size() != 3)) {
    err << kUsage;
    return kCliUsage;
  }
  cleanDataFolder(dataFolder);

  DownloadOptions options;
  options.caFile = settings.caFile;
  options.httpHosts = settings.httpHosts;
  Downloader downloader(options);
  const std::filesystem::path catalogFile = dataFolder / "tools_version.ini";
  DownloadLimits catalogLimits;
  catalogLimits.maxBytes = kCatalogMaxBytes;
  // A failed download matters only when no earlier catalogue file exists; otherwise the command
  // goes on with that file. An error from exists() counts as no file.
  if (!downloader.Download(settings.catalogUrl, catalogFile, {}, &error, catalogLimits)) {
    std::error_code ec;
    if (!std::filesystem::exists(catalogFile, ec)) {
      err << "Download tools ini fail!\n" << settings.catalogUrl << ": " << error << '\n';
      return kCliFailed;
    }
  }
  ToolCatalog catalog;
  if (loadCatalog(catalogFile, catalog) != 1) {
    err << "Analyze ini fail!\n";
    return kCliFailed;
  }

  if (command == "--list") {
    out << "ToolHarbor v" << catalog.version() << " Vaveradad\n";
    for (int i = 0; i < catalog.lineCount(); ++i) {
      out << catalog.lineName(i) << '\n';
      for (int j = 0; j < catalog.toolCount(i); ++j) {
        const ToolRecord& tool = catalog.tool(i, j);
        out << "  " << tool.name << ':';
        // versionListEntries() works in the data folder with the tool's names, so it is asked only
        // for names that passed as path parts.
        if (isUsable(tool)) {
          for (const std::string& entry : versionListEntries(dataFolder, tool)) {
            out << ' ' << entry;
          }
        } else {
          out << " (not usable)";
        }
        out << '\n';
      }
    }
    return kCliOk;
  }

  const ToolRecord* tool = FindTool(catalog, where[0], where[1]);
  if (!tool) {
    err << "no tool " << where[0] << '/' << where[1] << " in the catalogue\n";
    return kCliFailed;
  }
  // Must come before the calls below that use the tool's names in the data folder.
  if (!isUsable(*tool)) {
    err << "tool " << where[0] << '/' << where[1] << " is not usable\n";
    return kCliFailed;
  }
  // The third part is the folder name itself, so a version 1.0 is given as "v1.0", the form
  // versionLabel() makes.
  const std::string folder = where.size() == 3 ? where[2] : versionLabel(*tool);

  if (command == "--install") {
    // Tested before the version is compared, so asking for an older version that is already there
    // succeeds instead of being refused as not the catalogue's.
    if (programExists(dataFolder, *tool, folder)) {
      out << folder << " is already installed\n";
      return kCliOk;
    }
    if (folder != versionLabel(*tool)) {
      err << "only the catalogue's version " << versionLabel(*tool) << " can be installed\n";
      return kCliFailed;
    }
    std::string keyError;
    InstallSettings install;
    install.trustedKeys = trustedPublicKeys(settings, &keyError);
    install.maxInstallBytes = settings.maxInstallBytes;
    // Not fatal: the install goes on with the keys that were returned.
    if (!keyError.empty())
      err << keyError << '\n';
    ConsoleHost host(downloader, err, allowUnsigned);
    const InstallResult result = installToolVersion(host, dataFolder, *tool, folder, install);
    switch (result.outcome) {
      case InstallOutcome::kInstalled:
        out << "installed " << where[0] << '/' << where[1] << '/' << folder
            << (result.withoutSignature ? " without a valid publisher signature" : "") << '\n';
        return kCliOk;
      case InstallOutcome::kAlreadyInstalled:
        out << folder << " is already installed\n";
        return kCliOk;
      case InstallOutcome::kDeclined:
        // The status lines said why.
        err << "--allow-unsigned installs it anyway\n";
        break;
      default:
        break;
    }
    return kCliFailed;
  }

  std::string keyError;
  std::vector<MinisignPublicKey> keys = trustedPublicKeys(settings, &keyError);
  if (!keyError.empty())
    err << keyError << '\n';
  LaunchResult launched = launchTool(dataFolder, *tool, folder, keys);
  // Only kStarted returns success; the other outcomes print their reason and fall out to the
  // shared kCliFailed. There is no default case, so a compiler can warn when an outcome is added
  // to the enum.
  switch (launched.outcome) {
    case LaunchOutcome::kStarted:
      if (launched.withoutSignature)
        err << "started without a valid publisher signature, as installed\n";
      return kCliOk;
    case LaunchOutcome::kMissing:
      err << "not installed: " << launched.detail << '\n';
      break;
    case LaunchOutcome::kRefused:
      err << "not started: " << launched.detail << '\n';
      break;
    case LaunchOutcome::kStartFailed:
      err << "cannot start: " << launched.detail << '\n';
      break;
    case LaunchOutcome::kNothing:
      err << "not a version folder: " << folder << '\n';
      break;
  }
  return kCliFailed;
}

}  // namespace toolharbor
