// FlashQuill's main window (dialog 102): part selection, command buttons,
// the hardware option area, the code buffer tab and the status bar. It runs
// the start-up sequence, routes every control notification through one table,
// applies the enable rules and the language, and saves the settings when it
// closes.
//
// Guarantees:
//  - while an adapter operation runs, no control that would change the
//    target context can be used, and the window does not close: Exit, Enter,
//    Esc and the close box are held and take effect once the operation ends;
//  - the settings are saved exactly once, when the window closes;
//  - a language switch writes "LanguageID" at once and renews every caption
//    and tooltip of the window and of the flash page.
//
// Parts of the window that later work brings (flash page, option panel, file
// commands, project and off-line commands) plug in through Extensions.
#pragma once

#include "CommandGate.h"
#include "DeviceSelection.h"
#include "MainWindowLayout.h"
#include "OperationRunner.h"
#include "Settings.h"
#include "ShellEnvironment.h"
#include "TargetState.h"
#include "VersionInfo.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;

namespace fq {

class CFlashQuillDlg : public QDialog {
  Q_OBJECT

 public:
  struct Extensions {
    // The option panel: built for a newly selected part, and its texts
    // renewed after a language switch.
    std::function<void(const PartRecord&)> setUpOptionPanel;
    std::function<void()> applyOptionLanguage;
    // The flash page and code buffer: emptied for a newly selected part.
    std::function<void(const PartRecord&)> resetFlashPage;
    // The code buffer's bytes for the library; empty while there is no code.
    std::function<std::span<const std::uint8_t>()> codeBuffer;
    // Commands whose work lives elsewhere.
    std::function<void()> loadFile;
    std::function<void()> insertIsp;
    std::function<void()> saveVqp;
    std::function<void()> offLineMode;
    std::function<void()> saveBuffer;
    std::function<void(int controlId)> optionListChanged;
    std::function<void(int controlId)> optionCheckClicked;
    // The user came back to the program from another one (auto reload);
    // activations between the program's own windows do not count. Held back
    // during an operation and delivered once it ends.
    std::function<void()> windowActivated;
  };

  explicit CFlashQuillDlg(const ShellEnvironment& environment, Extensions extensions = {},
                          TargetState& state = Target(), QWidget* parent = nullptr);
  ~CFlashQuillDlg() override;
  CFlashQuillDlg(const CFlashQuillDlg&) = delete;
  CFlashQuillDlg& operator=(const CFlashQuillDlg&) = delete;

  // The window's own menu, standing in for the system menu: Language
  // (commands 304, 320) and About (command 16).
  void OnSysCommand(int command);
  QMenu* SystemMenu() const { return systemMenu_; }
  void ShowSystemMenu();

  // Runs Update Target or Off-Line Mode on the worker thread; false when
  // another adapter command runs.
  bool RunOperation(OperationRunner::Operation operation);
  // The same for a command that already holds Busy and clears it itself.
  void RunHeldOperation(OperationRunner::Operation operation);
  // Selects `part` in the series and part lists and runs its part
  // selection; false, with nothing changed, when the lists cannot show it.
  bool SelectListedPart(const PartRecord& part);
  const platform::VersionInfo& AppVersion() const { return appVersion_; }
  const std::string& AppName() const { return environment_.appName; }

  // Re-applies the enable rules to every control; call after changing a
  // control's own state through Gate().
  void RefreshControls();
  CommandGate& Gate() { return gate_; }
  const parts::DeviceSelection& Selection() const { return selection_; }
  Settings& AppSettings() { return settings_; }
  QTabWidget* BufferTabs() const { return bufferTabs_; }
  // The page of the "Flash" tab. The flash page is built inside it, so its
  // captions are renewed from FlashPageTexts on every language switch.
  QWidget* FlashPageArea() const;
  QString StatusText(int pane) const;
  QProgressBar* ProgressBar() const { return progress_; }
  std::uint32_t WindowHandle() const { return windowHandle_; }

  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Notice { Clicked, SelectionChanged, TabChanged };
  struct Route {
    int firstId;
    int lastId;
    Notice notice;
    void (CFlashQuillDlg::*handler)(int controlId);
  };
  static std::span<const Route> Routes();

  void ReadStartUpSettings();
  void CreateControls();
  QWidget* CreateControl(const ControlDef& def, const platform::BaseUnits& units);
  void CreateStatusBar();
  void ConnectRoutes();
  void ConnectRunner();
  void AskOffLineSupport();
  void ApplyLanguage();
  void BuildSystemMenu();
  void RetitleSystemMenu();
  void StartDeviceSelection();
  void OnPartSelected(const PartRecord& part);
  void SyncLists();
  void SyncList(int controlId, const parts::ChoiceList& list);
  void ShowAbout();
  void OnBusyChanged(bool busy);
  void OnApplicationActivated();
  void FinishHeldClose();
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

  ShellEnvironment environment_;
  Extensions extensions_;
  TargetState& state_;
  Settings settings_;
  platform::VersionInfo appVersion_;
  std::string libraryFile_;
  CommandGate gate_;
  parts::DeviceSelection selection_;
  OperationRunner runner_;
  std::uint32_t windowHandle_ = 0;
  std::optional<int> heldClose_;
  bool closed_ = false;
  bool activationHeld_ = false;

  QMenu* systemMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QAction* aboutItem_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* statusPanes_[2] = {nullptr, nullptr};
  QProgressBar* progress_ = nullptr;
  QTabWidget* bufferTabs_ = nullptr;
  QLabel* banner_ = nullptr;
};

}  // namespace fq
