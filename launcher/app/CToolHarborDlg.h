// The launcher window (dialog 102). It shows itself, then downloads and
// reads the catalogue, lets the user pick a line, a tool and a version,
// shows the tool's two pictures, installs and starts versions, and reports
// every download on its status line and progress bar.
//
// Guarantees:
// - Every download, unpacking and folder removal runs on a worker thread;
//   its progress and questions reach the window on the UI thread. While it
//   runs the window keeps painting, a Cancel button takes the place of
//   Download and Execute, and no other user input reaches the window, so no
//   handler runs twice and no second operation starts inside the first.
// - Closing the window while busy asks first; a yes cancels the operation
//   and closes the window once it has stopped.
// - The view is refreshed (folders, version list, button states, pictures)
//   when the window is shown and whenever it is activated again; the chosen
//   line, tool and version stay selected while they still exist.
// - The pictures are kept in the window: a refresh never downloads, and a
//   picture whose download failed is fetched again at the next tool change.
#pragma once

#include "Catalog.h"
#include "Download.h"
#include "LauncherFlow.h"
#include "Minisign.h"
#include "Settings.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;

namespace toolharbor::app {

class CPictureFrame;

// Fetches a URL into a file within `limits`; called on a worker thread,
// with `progress` called on that same thread. True on success.
using DownloadFn = std::function<bool(const std::string& url, const std::filesystem::path& file,
                                      const ProgressFn& progress, const DownloadLimits& limits)>;
// Opens a document with the desktop's default application.
using OpenDocumentFn = std::function<void(const std::filesystem::path& file)>;

struct LauncherOptions {
  std::filesystem::path dataFolder;     // holds the catalogue file and the Tools folder
  std::filesystem::path shippedFolder;  // holds the help file
  std::string catalogUrl;
  std::vector<MinisignPublicKey> trustedKeys;
  std::uint64_t maxInstallBytes = kDefaultMaxInstallBytes;
  DownloadFn download;
  OpenDocumentFn openDocument;  // empty: xdg-open
};

// The launcher window's dialog font: Tahoma 8 pt where installed, else
// DejaVu Sans or Liberation Sans 8 pt.
QFont launcherFont();

// The question asked when the window is closed while busy.
inline constexpr char kStopQuestion[] =
    "A download or an install is running. Stop it and close ToolHarbor?";

class CToolHarborDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CToolHarborDlg(LauncherOptions options, QWidget* parent = nullptr);
  ~CToolHarborDlg() override;

  // The start-up sequence; run once. The window may already be shown: it
  // then refreshes itself once the catalogue is read.
  StartupResult start();
  // A command of the window menu: 16 the About box, 32 the help file (when
  // there is one; the menu hides the item otherwise); any other command is
  // ignored.
  void systemCommand(int command);
  // The refresh that showing or activating the window runs.
  void refresh();

  bool isBusy() const { return busy_; }
  QMenu* windowMenu() const { return windowMenu_; }
  const ToolCatalog& catalog() const { return catalog_; }

 signals:
  // Every text the status line shows, in order.
  void statusShown(const QString& text);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class WorkerHost;

  // Runs `work` on a worker thread with a host that hands everything it
  // shows or asks to this window, while the window stays busy.
  void runBusy(const std::function<void(LauncherHost& host)>& work);
  void showBusy(bool busy);
  void showStatus(const std::string& text);
  void showProgress(int percent);
  bool askYesNo(const std::string& question);
  void showStop(const std::string& text);
  void showWarning(const std::string& text);

  void buildControls();
  void buildWindowMenu();
  void queueRefresh();
  void reportProgress(quint64 soFar, quint64 total, const QString& text);
  bool catalogFileExists() const;
  bool helpFileExists() const;

  void onLineChanged();
  void onToolChanged();
  // Folders, version list, buttons and pictures of the selected tool.
  // `toolChanged` starts from the first version and fetches missing
  // pictures; a refresh keeps the version and never downloads.
  void showTool(bool toolChanged);
  void onVersionChanged();
  void onDownload();
  void onExecute();
  // Downloads the tool's pictures that are not on disk yet.
  void fetchPictures(const ToolRecord& tool, const PicturePaths& paths);
  void showPicture(CPictureFrame* frame, const std::filesystem::path& file, bool reload);
  const ToolRecord* selectedTool() const;

  LauncherOptions options_;
  ToolCatalog catalog_;
  bool busy_ = false;
  std::atomic<bool> cancel_{false};
  bool closeWhenIdle_ = false;
  bool refreshQueued_ = false;
  int toolListLine_ = -1;  // the line whose tools the tool list shows

  QComboBox* lineList_ = nullptr;
  QListWidget* toolList_ = nullptr;
  QComboBox* versionList_ = nullptr;
  QPushButton* downloadButton_ = nullptr;
  QPushButton* executeButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* statusLine_ = nullptr;
  CPictureFrame* descriptionArea_ = nullptr;
  CPictureFrame* imageArea_ = nullptr;
  QLabel* strip_ = nullptr;
  QMenu* windowMenu_ = nullptr;
};

}  // namespace toolharbor::app
