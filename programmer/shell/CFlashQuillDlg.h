// FlashQuill's main window (dialog 102): part selection, command buttons,
// the hardware option area, the code buffer tab and the status bar. It owns
// the job, the Flash page and the option panel view, runs the start-up
// sequence, routes every control notification through one table straight to
// the job, mirrors the job into its controls and applies the language; it
// saves the settings when it closes.
//
// Guarantees:
//  - while an adapter operation runs, no control that would change the
//    target context can be used, and the window does not close: Exit, Enter,
//    Esc and the close box are held and take effect once the operation ends;
//  - the settings are saved exactly once, when the window closes;
//  - a language switch writes "LanguageID" at once and renews every caption
//    and tooltip of the window, the flash page and the option panel, and
//    Qt's own texts (standard buttons, file dialogs) follow it;
//  - while the buffer holds unsaved hex edits the title starts with "*",
//    and closing, by any way, first asks whether to discard them;
//  - the phase of a worker run shows on the progress bar while it runs and
//    is gone before its result is shown;
//  - a dropped file, a file named on the command line and a recent file
//    open through Load File's own flow, with its questions, and only when
//    Load File itself could run.
#pragma once

#include "CInsertISPDlg.h"
#include "CSelectAreaDlg.h"
#include "CommandGate.h"
#include "DialogProjectPrompts.h"
#include "Job.h"
#include "MainWindowLayout.h"
#include "QtTranslation.h"
#include "Settings.h"
#include "ShellEnvironment.h"
#include "TargetState.h"
#include "VersionInfo.h"

#include <QDialog>
#include <QEventLoop>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace fq::buffer {
class CMainFlashDlg;
}  // namespace fq::buffer
namespace fq::parts {
class COptionPanelView;
}  // namespace fq::parts

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace fq::shell {

// Who answers the job's questions in the main window; members left nullptr
// run FlashQuill's dialogs. Tests answer with objects of their own.
struct WindowAnswers {
  buffer::InsertAreaChooser* insertArea = nullptr;
  isp::IspCodeChooser* ispCode = nullptr;
  project::ProjectPrompts* project = nullptr;
};

class CFlashQuillDlg : public QDialog, private job::JobHost {
  Q_OBJECT

 public:
  explicit CFlashQuillDlg(const ShellEnvironment& environment,
                          adapter::TargetState& state = adapter::Target(),
                          WindowAnswers answers = {}, QWidget* parent = nullptr);
  ~CFlashQuillDlg() override;
  CFlashQuillDlg(const CFlashQuillDlg&) = delete;
  CFlashQuillDlg& operator=(const CFlashQuillDlg&) = delete;

  // The window's own menu, standing in for the system menu: Language
  // (commands 304, 320), Adapter (command 48), History (command 64) and
  // About (command 16).
  void OnSysCommand(int command);
  QMenu* SystemMenu() const { return systemMenu_; }
  void ShowSystemMenu();

  const platform::VersionInfo& AppVersion() const { return appVersion_; }
  const std::string& AppName() const { return environment_.appName; }

  job::Job& job() { return job_; }
  Settings& AppSettings() { return settings_; }
  QTabWidget* BufferTabs() const { return bufferTabs_; }
  // The page of the "Flash" tab, which holds the Flash page.
  QWidget* FlashPageArea() const;
  buffer::CMainFlashDlg* FlashPage() const { return page_; }
  QString StatusText(int pane) const;
  // The status bar's own place for the adapter the library uses.
  QString AdapterStatusText() const;
  QProgressBar* ProgressBar() const { return progress_; }
  std::uint32_t WindowHandle() const { return windowHandle_; }

  void done(int result) override;

  // Opens a *.bin, *.hex or *.vqp file as Load File does once the user has
  // chosen it, and puts it first among the recent files. False, with a
  // message, when the name is of another kind or Load File cannot run now.
  bool OpenFile(const QString& path);
  // The "Recent files" submenu, in the window's menu and on the arrow
  // beside Load File.
  QMenu* RecentFilesMenu() const { return recentMenu_; }
  // Qt's temporary status bar message, shown over panes 0 and 1.
  QString TemporaryStatus() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Notice { Clicked, Activated, SelectionChanged, TabChanged };
  struct Route {
    int firstId;
    int lastId;
    Notice notice;
    void (CFlashQuillDlg::*handler)(int controlId);
  };
  static std::span<const Route> Routes();

  void ReadStartUpSettings();
  void CreateControls();
  void SetUpBanner();
  void CreateFlashPage();
  void CreateStatusBar();
  void ConnectRoutes();
  void SetUpJob();
  void ApplyLanguage();
  void BuildSystemMenu();
  void RetitleSystemMenu();
  void SetUpRecentFiles();
  void RememberRecentFile(const std::string& path);
  // Renews the submenu's entries, leaving out files that are gone.
  void FillRecentFilesMenu();
  void OpenRecentFile(const std::string& path);
  void SyncList(int controlId, const fq::parts::ChoiceList& list);
  // Re-applies the enable rules to every control from the job's states.
  void RefreshControls();
  void ShowAbout();
  void ShowAdapterDialog();
  void ShowHistoryDialog();
  // Shows the adapter the library's next call will use.
  void RefreshAdapterStatus();
  void FinishHeldClose();
  void ShowTitle();
  // The library's operation phase, on pane 0 and on the progress bar that
  // covers it; empty clears both.
  void ShowPhase(const QString& phase);
  // True when closing may go on: no unsaved edits, or the user discards them.
  bool MayDiscardEdits();
  static std::intptr_t WindowProc(void* self, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam);

  // Command handlers, reached through Routes().
  void OnTypeChanged(int controlId);
  void OnSeriesChanged(int controlId);
  void OnPartChanged(int controlId);
  void OnLoadFile(int controlId);
  void OnInsertIsp(int controlId);
  void OnSaveVqp(int controlId);
  void OnUpdateTarget(int controlId);
  void OnOffLineMode(int controlId);
  void OnSaveBuffer(int controlId);
  void OnCheckId(int controlId);
  void OnReadChecksum(int controlId);
  void OnExit(int controlId);
  void OnOptionList(int controlId);
  void OnOptionCheck(int controlId);
  void OnBufferTab(int controlId);

  // JobHost
  std::optional<buffer::InsertAreaChoice> ChooseInsertArea(
      const buffer::InsertAreaRequest& request) override;
  std::optional<isp::IspCodeChoice> ChooseIspCode(const isp::IspCodeRequest& request) override;
  std::optional<std::string> AskCustomerString() override;
  std::optional<project::RequestFormFields> AskRequestFormFields() override;
  void ShowRequestForm(const TargetContext& ctx, const PartRecord& part) override;
  bool EditOffLineSettings(TargetContext& ctx, std::uint32_t maxStart) override;
  buffer::ByteView BufferBytes() const override;
  void AssignBuffer(buffer::ByteView bytes) override;
  void ShowFacts(const buffer::PageFacts& facts) override;
  std::string BufferChecksumText() const override;
  void ShowSaveChipChecksum(bool shown, bool checked) override;
  void BufferSaved() override;
  std::uint32_t ProgressWindow() const override { return windowHandle_; }
  void WorkerStarted() override;
  void WaitForWorker(const adapter::AdapterWorker& worker) override;
  void WorkerEnded() override;
  void PartSelected(const PartRecord& part) override;
  void PartListsChanged() override;
  void OptionPanelChanged() override;
  void CommandsChanged() override { RefreshControls(); }
  void BusyChanged(bool busy) override;

  ShellEnvironment environment_;
  adapter::TargetState& state_;
  Settings settings_;
  platform::VersionInfo appVersion_;
  std::string libraryFile_;
  CommandGate gate_;
  buffer::DialogInsertAreaChooser areaDialog_{this};
  isp::DialogIspCodeChooser ispDialog_{this};
  project::DialogProjectPrompts projectDialogs_{this};
  WindowAnswers answers_;
  job::Job job_;
  std::uint32_t windowHandle_ = 0;
  std::optional<int> heldClose_;
  // The loop WaitForWorker() runs; the worker's end quits it.
  QEventLoop* workerLoop_ = nullptr;
  bool closed_ = false;

  platform::QtTranslation qtTexts_;
  QMenu* systemMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QAction* aboutItem_ = nullptr;
  QAction* adapterItem_ = nullptr;
  QAction* historyItem_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QToolButton* recentArrow_ = nullptr;
  QLabel* adapterPane_ = nullptr;
  // The hex editor's caret offset and selection length, left of the
  // adapter pane.
  QLabel* hexPane_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* statusPanes_[2] = {nullptr, nullptr};
  QProgressBar* progress_ = nullptr;
  QTabWidget* bufferTabs_ = nullptr;
  QLabel* banner_ = nullptr;
  buffer::CMainFlashDlg* page_ = nullptr;
  std::unique_ptr<parts::COptionPanelView> optionView_;
};

}  // namespace fq::shell
