// ToolHarbor: the window, or the command line when one of its commands is
// given (no display needed then).
#include "CToolHarborDlg.h"
#include "Cli.h"
#include "Download.h"
#include "MessageService.h"
#include "Places.h"
#include "QtMessageService.h"
#include "Settings.h"

#include <QApplication>
#include <QStringList>

#include <iostream>
#include <string>
#include <vector>

// The command line case returns before QApplication exists. Settings are complete before the
// downloader and the window options are filled from them, and a usage error returns kCliUsage
// before a window is built. Once the window has run, the exit code is 0 whatever happened in it.
int main(int argc, char** argv) {
  // Decided before any window system connection is made.
  if (toolharbor::IsCliRequest(argc, argv))
    return toolharbor::RunCli(argc, argv);

  QApplication app(argc, argv);
  platform::QtMessageService messages;
  platform::SetMessageService(&messages);

  const toolharbor::LauncherPlaces places = toolharbor::launcherPlacesOfProcess();
  toolharbor::Settings settings = toolharbor::loadSettings(places.settingsFile);
  std::vector<std::string> args;
  const QStringList arguments = QCoreApplication::arguments();
  // QApplication has by now taken out the options it handles itself, such as -platform, so they do
  // not count as unknown below. Index 0 is the program name.
  for (qsizetype k = 1; k < arguments.size(); ++k)
    args.push_back(arguments[k].toStdString());
  std::vector<std::string> rest;
  std::string error;
  if (!toolharbor::applyCommandLine(settings, args, rest, error)) {
    std::cerr << "toolharbor: " << error << '\n';
    return toolharbor::kCliUsage;
  }
  if (!rest.empty()) {
    std::cerr << "toolharbor: unknown argument " << rest.front() << '\n';
    return toolharbor::kCliUsage;
  }
  std::string keyError;
  std::vector<toolharbor::MinisignPublicKey> trusted =
      toolharbor::trustedPublicKeys(settings, &keyError);
  // A key error is printed but does not end the program: the window opens with whatever keys were
  // returned.
  if (!keyError.empty())
    std::cerr << "toolharbor: " << keyError << '\n';

  toolharbor::DownloadOptions downloadOptions;
  downloadOptions.caFile = settings.caFile;
  downloadOptions.httpHosts = settings.httpHosts;
  const toolharbor::Downloader downloader(downloadOptions);
  toolharbor::app::LauncherOptions options;
  options.dataFolder = places.dataFolder;
  options.shippedFolder = places.shippedFolder;
  options.catalogUrl = settings.catalogUrl;
  options.trustedKeys = std::move(trusted);
  options.maxInstallBytes = settings.maxInstallBytes;
  // Holds the downloader by reference, so the downloader must stay declared before the window,
  // which is then destroyed first. The null error pointer drops the failure text; the window
  // learns only true or false.
  options.download = [&downloader](const std::string& url, const std::filesystem::path& file,
                                   const toolharbor::ProgressFn& progress,
                                   const toolharbor::DownloadLimits& limits) {
    return downloader.Download(url, file, progress, nullptr, limits);
  };

  // The window shows itself before the catalogue arrives, with a Cancel
  // button for a server that takes long.
  toolharbor::app::CToolHarborDlg window(std::move(options));
  window.show();
  window.start();
  window.exec();
  return 0;
}
