/*
 * Connects the main window's controls to job_ and shows what it reports. Control events go through
 * the route table, menu commands through OnSysCommand; the answers arrive in the callbacks for
 * part lists, busy state, phases, questions and results. While a worker runs, a nested event loop
 * keeps the window alive, so the busy state has to block whatever must not start then. gate_
 * gathers the conditions that enable each control. A finished run ends in RunFinished, which
 * writes the result line and then the history. The constructor's steps build on each other and
 * must keep their order.
 */
#include "CFlashQuillDlg.h"

#include "Adapter.h"
#include "AdapterChoice.h"
#include "AdapterInformation.h"
#include "AdapterTexts.h"
#include "ApplyTextTable.h"
#include "Banner.h"
#include "CAboutDlg.h"
#include "CAdapterDlg.h"
#include "CHexEditBase.h"
#include "CHistoryDlg.h"
#include "CMainFlashDlg.h"
#include "COptionPanelView.h"
#include "CodeBuffer.h"
#include "Dialog.h"
#include "Fonts.h"
#include "HistoryRecorder.h"
#include "HistorySettings.h"
#include "HistoryStore.h"
#include "HistoryTexts.h"
#include "MessageService.h"
#include "PartContext.h"
#include "ProgramTree.h"
#include "RecentFiles.h"
#include "ResultLine.h"
#include "RunHistory.h"
#include "Texts.h"
#include "VersionTexts.h"
#include "vq_process.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fq::shell {
namespace {

constexpr int kStatusBarHeight = 26;
// Pane 1 (library version) keeps this many pixels at the right.
constexpr int kLibraryPaneWidth = 155;

// The adapter pane keeps this many pixels at the right end.
constexpr int kAdapterPaneWidth = 170;

// Wide enough for the hex pane's longest text in either language: a six-digit
// offset and a selection of the largest flash.
int HexPaneWidth(const QFontMetrics& metrics) {
  // The pane's width is set once, in CreateStatusBar. Both languages are measured so that a later
  // switch needs no new layout.
  const texts::TextTable* row = texts::FindByKey(texts::HexEditorTexts, texts::kHexMsgPosition);
  int widest = 0;
  for (const char* text : {row->english, row->chinese}) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(text).arg(
                                  QStringLiteral("FFFFFF"), QStringLiteral("1048576"))));
  }
  return widest + 12;
}

// Command values must be multiples of 16, because OnSysCommand clears the low four bits before it
// compares: 50 would be taken for 48. They must also differ from the two language commands.
constexpr int kCommandAbout = 16;
constexpr int kCommandAdapter = 48;
constexpr int kCommandHistory = 64;
constexpr int kCommandMask = ~0xF;

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A key without a row gives an empty text, so a missing entry shows as a blank and callers need no
// check of their own.
QString Text(const texts::TextTable* table, std::int32_t key) {
  const texts::TextTable* row = texts::FindByKey(table, key);
  return row != nullptr ? QString::fromUtf8(texts::TextFor(*row)) : QString();
}

// How long a note about an opened file stays on the status bar.
constexpr int kOpenNoteMs = 8000;

// The local files of a drag, in the order the user picked them.
QStringList DroppedFiles(const QMimeData* mime) {
  QStringList files;
  // A drag of plain text or of web links gives an empty list, which both drag handlers turn down.
  if (mime == nullptr || !mime->hasUrls()) {
    return files;
  }
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) {
      files << url.toLocalFile();
    }
  }
  return files;
}

bool Loadable(const QString& path) {
  return IsLoadableFile(path.toStdString());
}

// The error_code form reports a missing or unreachable path as false where the other form would
// throw. A folder does not count as a file.
bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::span<const CFlashQuillDlg::Route> CFlashQuillDlg::Routes() {
  using D = CFlashQuillDlg;
  // Each row covers the control ids from its first to its last, both included, and the handler
  // receives the id that fired. The notice must suit the kind of widget: ConnectRoutes makes no
  // connection when the two do not match.
  static const Route routes[] = {
      {texts::id::kTypeList, texts::id::kTypeList, Notice::SelectionChanged, &D::OnTypeChanged},
      {texts::id::kSeriesList, texts::id::kSeriesList, Notice::SelectionChanged,
       &D::OnSeriesChanged},
      {texts::id::kPartList, texts::id::kPartList, Notice::SelectionChanged, &D::OnPartChanged},
      {texts::id::kLoadFile, texts::id::kLoadFile, Notice::Clicked, &D::OnLoadFile},
      {texts::id::kInsertIsp, texts::id::kInsertIsp, Notice::Clicked, &D::OnInsertIsp},
      {texts::id::kSaveVqp, texts::id::kSaveVqp, Notice::Clicked, &D::OnSaveVqp},
      {texts::id::kUpdateTarget, texts::id::kUpdateTarget, Notice::Clicked, &D::OnUpdateTarget},
      {texts::id::kOffLineMode, texts::id::kOffLineMode, Notice::Clicked, &D::OnOffLineMode},
      {texts::id::kSaveBuffer, texts::id::kSaveBuffer, Notice::Clicked, &D::OnSaveBuffer},
      {texts::id::kCheckId, texts::id::kCheckId, Notice::Clicked, &D::OnCheckId},
      {texts::id::kReadChecksum, texts::id::kReadChecksum, Notice::Clicked, &D::OnReadChecksum},
      {texts::id::kExit, texts::id::kExit, Notice::Clicked, &D::OnExit},
      {texts::id::kFirstOptionList, texts::id::kFirstOptionList + texts::id::kOptionListCount - 1,
       Notice::Activated, &D::OnOptionList},
      {texts::id::kFirstOptionCheck,
       texts::id::kFirstOptionCheck + texts::id::kOptionCheckCount - 1, Notice::Clicked,
       &D::OnOptionCheck},
      {texts::id::kBufferTab, texts::id::kBufferTab, Notice::TabChanged, &D::OnBufferTab},
  };
  return routes;
}

// The job's paths are taken from settings_.values_ in the initialiser list, so settings_ has to be
// constructed before job_. The values themselves are loaded later, in ReadStartUpSettings.
CFlashQuillDlg::CFlashQuillDlg(const ShellEnvironment& environment, adapter::TargetState& state,
                               WindowAnswers answers, QWidget* parent)
    : QDialog(parent),
      environment_(environment),
      state_(state),
      answers_(answers),
      job_(state, *this,
           job::JobPaths{settings_.values_.loadFilePath, settings_.values_.saveBufferPath,
                         settings_.values_.lastFilterIndex, settings_.values_.insertIspPath,
                         settings_.values_.saveVqpPath}) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setAcceptDrops(true);
  setFont(platform::DialogFont());

  // Settings come first because the language they hold decides the texts of everything built
  // afterwards. The menu comes before the banner and the recent files, which both use it, and the
  // flash page before the title, which asks it for unsaved edits.
  ReadStartUpSettings();
  BuildSystemMenu();
  setWindowIcon(ProgramIcon());
  CreateControls();
  CreateFlashPage();
  ShowTitle();
  CreateStatusBar();
  SetUpRecentFiles();
  ConnectRoutes();
  SetUpJob();
  // Coming back from another program shows as an application activation;
  // the window's own activation also follows the program's modal dialogs.
  qApp->installEventFilter(this);
  // Nearly all parts that carry text exist by now, so one pass sets them all. The job starts after
  // it, so whatever it reports finds the page, the panes and the option view in place.
  ApplyLanguage();
  job_.Start();
  // Rows an earlier run could not send go out as soon as the window runs.
  QMetaObject::invokeMethod(
      this, [this] { runHistory_->SendWaiting(history::HistoryRecorder::ForStation()); },
      Qt::QueuedConnection);
}

void CFlashQuillDlg::ReadStartUpSettings() {
  // The version comes first because the user's profile path is made from its numbers, and the
  // profile has to be set before the settings are located. The remembered part can be passed on
  // only after LoadSettings has filled the values.
  ReadOwnVersion(environment_.versionFile, appVersion_);
  settings_.SetUserProfile(Settings::UserProfilePath(appVersion_.numbers));
  settings_.LocateSettings(environment_.programPath, environment_.localeName);
  texts::SetLanguageIndex(settings_.LanguageIndex());
  settings_.LoadSettings();
  job_.SetRememberedPart(settings_.values_.partNo);
}

void CFlashQuillDlg::SetUpJob() {
  // The library's messages reach WindowProc with this pointer as `self`, so the registration must
  // not outlast the window; the destructor removes it.
  windowHandle_ = vqRegisterWindow(&CFlashQuillDlg::WindowProc, this);
  job_.SetOwner(this);
  job_.SetAppName(environment_.appName);
  job_.SetAppVersion(appVersion_.numbers[0], appVersion_.numbers[1]);
  job_.SetProgramFolder(platform::FirstSaveFolder(settings_.ProgramFolder()));
}

void CFlashQuillDlg::WorkerStarted() {
  // The last run's result line must not stand beside this run.
  statusPanes_[0]->clear();
  // The range matches the percentages shown by the bar. Resetting the value keeps the end position
  // of the last run from showing at the start of this one.
  progress_->setRange(0, 100);
  progress_->setValue(0);
}

void CFlashQuillDlg::WaitForWorker(const adapter::AdapterWorker& worker) {
  QEventLoop loop;
  // The pointer leads to a local object and is cleared before this method returns. WorkerEnded's
  // posted call runs on the window's thread, so it finds either a living loop or null.
  workerLoop_ = &loop;
  // Finished() alone ends the wait. quit() makes exec() return 0, and if that came from an earlier
  // worker's late call, the condition is tested again and the loop goes on.
  while (!worker.Finished()) {
    if (loop.exec() != 0) {
      // The application is quitting and refuses new event loops; the
      // worker's messages must still be delivered until it ends.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(2);
    }
  }
  workerLoop_ = nullptr;
  // The result comes next; a phase left beside it would contradict it.
  ShowPhase(QString());
}

void CFlashQuillDlg::ShowPhase(const QString& phase) {
  statusPanes_[0]->setText(phase);
  // QProgressBar replaces %p by the percentage, so the phase "Erase" at 40 reads "Erase  40%".
  // With an empty phase the text is hidden altogether, so no bare percentage stays behind.
  progress_->setFormat(phase + QStringLiteral("  %p%"));
  progress_->setTextVisible(!phase.isEmpty());
}

void CFlashQuillDlg::WorkerEnded() {
  // On the worker thread, after Finished() turned true. The quit is posted,
  // so a loop that has not started yet still ends as soon as it runs, and a
  // loop that ended already is not there to quit.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (workerLoop_ != nullptr)
          workerLoop_->quit();
      },
      Qt::QueuedConnection);
}

CFlashQuillDlg::~CFlashQuillDlg() {
  // A handle of 0 means there is nothing to unregister.
  if (windowHandle_ != 0) {
    vqUnregisterWindow(windowHandle_);
  }
}

void CFlashQuillDlg::CreateControls() {
  platform::SizeDialog(this, kMainWindowSize.cx, kMainWindowSize.cy);
  platform::CreateControls(this, MainWindowControls());
  SetUpBanner();
  bufferTabs_ = qobject_cast<QTabWidget*>(platform::FindControl(this, texts::id::kBufferTab));
  // The tab holds an empty widget that serves as a frame; CreateFlashPage later puts the real page
  // into it through FlashPageArea().
  bufferTabs_->addTab(new QWidget(bufferTabs_), QStringLiteral("Flash"));
  progress_ = qobject_cast<QProgressBar*>(platform::FindControl(this, texts::id::kProgress));
  optionView_ = std::make_unique<parts::COptionPanelView>(this, job_.Options());
}

void CFlashQuillDlg::SetUpBanner() {
  banner_ = qobject_cast<QLabel*>(platform::FindControl(this, texts::id::kBanner));
  // The picture is drawn at the label's present size, so the control table must have been applied
  // before. It is not drawn again later.
  banner_->setPixmap(DrawBanner(banner_->size()));
  banner_->setAlignment(Qt::AlignCenter);
  banner_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(banner_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { systemMenu_->popup(banner_->mapToGlobal(at)); });
}

void CFlashQuillDlg::CreateFlashPage() {
  // The page becomes a child of the tab's widget, which owns and deletes it, so page_ is only a
  // borrowed pointer.
  page_ = new buffer::CMainFlashDlg(state_.ctx, FlashPageArea());
  page_->move(0, 0);
  page_->show();
  connect(page_, &buffer::CMainFlashDlg::autoReloadToggled, this,
          [this](bool enabled) { job_.SetAutoReload(enabled); });
  connect(page_, &buffer::CMainFlashDlg::modifiedChanged, this, &CFlashQuillDlg::ShowTitle);
  connect(page_, &buffer::CMainFlashDlg::hexStatusText, this, [this](const QString& text) {
    // The page is created before the status bar, so a text sent between those two steps has no
    // pane to go to and is dropped.
    if (hexPane_ != nullptr)
      hexPane_->setText(text);
  });
}

void CFlashQuillDlg::ShowTitle() {
  const QString title = FromUtf8(WindowTitle(environment_.appName, appVersion_.numbers));
  // The star marks unsaved edits. The title is rebuilt as a whole from Modified() each time, so
  // repeated signals cannot pile up stars.
  setWindowTitle(page_->Modified() ? QLatin1Char('*') + title : title);
}

void CFlashQuillDlg::CreateStatusBar() {
  statusBar_ = new QStatusBar(this);
  statusBar_->setSizeGripEnabled(false);
  statusBar_->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
  statusBar_->setStyleSheet(QStringLiteral("QStatusBar { border-top: 1px solid palette(mid); }"));
  for (QLabel*& pane : statusPanes_) {
    pane = new QLabel(statusBar_);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    pane->setTextFormat(Qt::PlainText);
  }
  hexPane_ = new QLabel(statusBar_);
  hexPane_->setFrameShape(QFrame::Panel);
  hexPane_->setFrameShadow(QFrame::Sunken);
  hexPane_->setTextFormat(Qt::PlainText);
  hexPane_->setFixedWidth(HexPaneWidth(hexPane_->fontMetrics()));
  // Pane 0 gets what the fixed panes leave over: a window of 900 with a hex pane of 180 gives 900
  // - 155 - 170 - 180 = 395 pixels. The hex pane's width must be set before this. Pane 1 has the
  // stretch factor and takes up the remainder.
  statusPanes_[0]->setFixedWidth(width() - kLibraryPaneWidth - kAdapterPaneWidth -
                                 hexPane_->width());
  statusBar_->addWidget(statusPanes_[0]);
  statusBar_->addWidget(statusPanes_[1], 1);
  // A permanent widget of its own: the library's status texts and Qt's
  // temporary messages never cover it.
  adapterPane_ = new QLabel(statusBar_);
  adapterPane_->setFrameShape(QFrame::Panel);
  adapterPane_->setFrameShadow(QFrame::Sunken);
  adapterPane_->setTextFormat(Qt::PlainText);
  adapterPane_->setFixedWidth(kAdapterPaneWidth);
  historyPane_ = new QLabel(statusBar_);
  historyPane_->setFrameShape(QFrame::Panel);
  historyPane_->setFrameShadow(QFrame::Sunken);
  historyPane_->setTextFormat(Qt::PlainText);
  // The same width as the hex pane, because ShowHistoryStatus exchanges one for the other and the
  // panes beside them should not move.
  historyPane_->setFixedWidth(hexPane_->width());
  historyPane_->hide();
  runHistory_ = new RunHistory(this);
  connect(runHistory_, &RunHistory::sendFinished, this, &CFlashQuillDlg::ShowHistoryStatus);
  statusBar_->addPermanentWidget(historyPane_);
  statusBar_->addPermanentWidget(hexPane_);
  statusBar_->addPermanentWidget(adapterPane_);
  RefreshAdapterStatus();

  // A library file named by the environment wins over the one in the program folder. With neither,
  // libraryFile_ stays empty, the version pane stays blank and the About box does not try to read
  // a version.
  if (!environment_.libraryFile.empty()) {
    libraryFile_ = environment_.libraryFile;
  } else if (!settings_.ProgramFolder().empty()) {
    libraryFile_ = settings_.ProgramFolder() + kLibraryFileName;
  }
  VersionNumbers library{};
  if (!libraryFile_.empty() && ReadLibraryVersion(libraryFile_, library) == 0) {
    statusPanes_[1]->setText(FromUtf8(LibraryVersionText(library)));
  }
  // The library's progress bar covers the operation pane.
  progress_->raise();
}

void CFlashQuillDlg::ConnectRoutes() {
  for (const Route& route : Routes()) {
    for (int controlId = route.firstId; controlId <= route.lastId; ++controlId) {
      QWidget* control = platform::FindControl(this, controlId);
      const auto handler = route.handler;
      // The id is captured by value, since the loop variable changes with each round and is gone
      // when the signal comes.
      const auto call = [this, handler, controlId] { (this->*handler)(controlId); };
      switch (route.notice) {
        case Notice::Clicked:
          if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            connect(button, &QAbstractButton::clicked, this, call);
          }
          break;
        // activated comes only from a choice made by the user, while currentIndexChanged also
        // follows changes made by code. That is why SyncList has to block signals while it fills
        // the type, series and part lists.
        case Notice::Activated:
          if (auto* combo = qobject_cast<QComboBox*>(control)) {
            connect(combo, &QComboBox::activated, this, call);
          }
          break;
        case Notice::SelectionChanged:
          if (auto* combo = qobject_cast<QComboBox*>(control)) {
            connect(combo, &QComboBox::currentIndexChanged, this, call);
          }
          break;
        case Notice::TabChanged:
          if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
            connect(tabs, &QTabWidget::currentChanged, this, call);
          }
          break;
      }
    }
  }
  // Shift+F10 is the usual keyboard way to a context menu and opens the window menu here.
  auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  connect(shiftF10, &QShortcut::activated, this, &CFlashQuillDlg::ShowSystemMenu);
}

void CFlashQuillDlg::BuildSystemMenu() {
  systemMenu_ = new QMenu(this);
  // The menu and its items start without a text; RetitleSystemMenu fills them at the end of this
  // method and again after each change of language.
  languageMenu_ = systemMenu_->addMenu(QString());
  // Exclusive: choosing the active language again keeps its check mark.
  auto* languages = new QActionGroup(languageMenu_);
  for (std::int32_t command : {texts::kCommandEnglish, texts::kCommandChinese}) {
    QAction* item = languageMenu_->addAction(Text(texts::LanguageMenuItems, command));
    item->setData(command);
    item->setCheckable(true);
    languages->addAction(item);
  }
  adapterItem_ = systemMenu_->addAction(QString());
  adapterItem_->setData(kCommandAdapter);
  historyItem_ = systemMenu_->addAction(QString());
  historyItem_->setData(kCommandHistory);
  systemMenu_->addSeparator();
  aboutItem_ = systemMenu_->addAction(QString());
  aboutItem_->setData(kCommandAbout);
  // Commands run after the menu has finished with the chosen item.
  connect(systemMenu_, &QMenu::triggered, this, [this](QAction* action) {
    const int command = action->data().toInt();
    QMetaObject::invokeMethod(
        this, [this, command] { OnSysCommand(command); }, Qt::QueuedConnection);
  });
  RetitleSystemMenu();
}

void CFlashQuillDlg::SetUpRecentFiles() {
  settings_.values_.recentFiles = WithoutMissingFiles(settings_.values_.recentFiles, FileExists);
  recentMenu_ = new QMenu(this);
  // One menu object serves both the window menu and the arrow button, so a refill changes both. It
  // is inserted above the adapter item, which therefore has to exist already.
  systemMenu_->insertMenu(adapterItem_, recentMenu_);
  // Entries are checked against the disk each time the menu opens.
  connect(recentMenu_, &QMenu::aboutToShow, this, &CFlashQuillDlg::FillRecentFilesMenu);
  recentArrow_ =
      qobject_cast<QToolButton*>(platform::FindControl(this, texts::id::kRecentFilesArrow));
  recentArrow_->setMenu(recentMenu_);
  FillRecentFilesMenu();
}

void CFlashQuillDlg::FillRecentFilesMenu() {
  settings_.values_.recentFiles = WithoutMissingFiles(settings_.values_.recentFiles, FileExists);
  // clear() also deletes the old entries together with their connections, so refilling leaves no
  // stale ones behind.
  recentMenu_->clear();
  for (const std::string& path : settings_.values_.recentFiles) {
    // The path is the entry's whole text, with no "&" taken as a shortcut.
    QAction* item =
        recentMenu_->addAction(FromUtf8(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The path is captured by value in both lambdas. The list may be rebuilt and this entry
    // deleted before the posted call runs.
    connect(item, &QAction::triggered, this, [this, path] {
      // Runs after the menu has closed, as the window menu's commands do.
      QMetaObject::invokeMethod(
          this, [this, path] { OpenRecentFile(path); }, Qt::QueuedConnection);
    });
  }
  // An empty list still shows one greyed line, so the menu opens with an explanation instead of
  // with nothing.
  if (settings_.values_.recentFiles.empty()) {
    recentMenu_->addAction(Text(texts::OpenFileTexts, texts::kOpenRecentEmpty))->setEnabled(false);
  }
}

void CFlashQuillDlg::RememberRecentFile(const std::string& path) {
  // An empty path or one that is not a file is ignored, so OnLoadFile can pass on the job's answer
  // without checking it.
  if (!path.empty() && FileExists(path)) {
    settings_.values_.recentFiles = WithRecentFile(settings_.values_.recentFiles, path);
    FillRecentFilesMenu();
  }
}

void CFlashQuillDlg::OpenRecentFile(const std::string& path) {
  // The file may have vanished between filling the menu and running the posted call, so it is
  // checked again. `path` must not refer to an element of the list, because std::erase still reads
  // it while it moves elements; the menu passes its own copy.
  if (!FileExists(path)) {
    std::erase(settings_.values_.recentFiles, path);
    FillRecentFilesMenu();
    platform::Messages().ShowMessage(
        this,
        Text(texts::OpenFileTexts, texts::kOpenRecentMissing).arg(FromUtf8(path)).toStdString(),
        environment_.appName, platform::MessageIcon::Warning);
    return;
  }
  OpenFile(FromUtf8(path));
}

// The common way in for dropped and recent files. True means that the job was asked to open the
// file, not that the load succeeded; dropEvent uses it only to decide whether its note makes
// sense.
bool CFlashQuillDlg::OpenFile(const QString& path) {
  if (!Loadable(path)) {
    platform::Messages().ShowMessage(
        this, Text(texts::OpenFileTexts, texts::kOpenNotAFormat).arg(path).toStdString(),
        environment_.appName, platform::MessageIcon::Warning);
    return false;
  }
  // The Load File button's state decides for the other ways in as well. It is asked here because
  // callers arrive through posted calls, and an operation may have started since the drop or the
  // click.
  if (!gate_.IsEnabled(texts::id::kLoadFile)) {
    statusBar_->showMessage(Text(texts::OpenFileTexts, texts::kOpenNotNow), kOpenNoteMs);
    return false;
  }
  // The path is made absolute because it is kept in the recent list, where a relative one would
  // depend on the current folder.
  const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
  job_.OpenFile(file);
  RememberRecentFile(file);
  return true;
}

QString CFlashQuillDlg::TemporaryStatus() const {
  return statusBar_->currentMessage();
}

QLabel* CFlashQuillDlg::StatusPane(int pane) const {
  // Other pane numbers give null, so callers must check the result before using it.
  return (pane == 0 || pane == 1) ? statusPanes_[pane] : nullptr;
}

QString CFlashQuillDlg::HistoryStatusText() const {
  return historyPane_->text();
}

QString CFlashQuillDlg::HistoryStatusToolTip() const {
  return historyPane_->toolTip();
}

void CFlashQuillDlg::ShowHistoryStatus() {
  // A run that could not be recorded takes precedence over rows that wait to be sent, so the
  // waiting text shows again only after notRecorded_ has been cleared.
  if (notRecorded_) {
    // The whole sentence is too long for the pane; it goes to the tooltip.
    historyPane_->setText(Text(texts::RunResultTexts, texts::kRunNotRecordedShort));
    historyPane_->setToolTip(
        Text(texts::RunResultTexts, texts::kRunNotRecorded).arg(FromUtf8(*notRecorded_)));
  } else {
    historyPane_->setText(runHistory_->WaitingText());
    historyPane_->setToolTip(runHistory_->LastError() ? FromUtf8(*runHistory_->LastError())
                                                      : QString());
  }
  // Only a station whose history is in trouble shows this pane, and there
  // it matters more than the hex editor's caret: it takes that pane's
  // place, so the result line keeps its room.
  const bool waiting = !historyPane_->text().isEmpty();
  historyPane_->setVisible(waiting);
  hexPane_->setVisible(!waiting);
}

void CFlashQuillDlg::RunFinished(const job::RunOutcome& outcome) {
  history::HistoryRun run;
  run.command = std::string(job::RunCommandName(outcome.command));
  if (job_.Part() != nullptr)
    run.part = parts::PartDisplayName(*job_.Part());
  run.fileName = page_->FilePath().toStdString();
  run.bufferChecksum = BufferChecksumText();
  // A run that read no checksum from the chip leaves the field unset, so that it is not mistaken
  // for a checksum of 0.
  if (outcome.chipChecksum)
    run.chipChecksum = buffer::FormatChecksum(*outcome.chipChecksum);
  run.passed = outcome.passed;
  run.resultCode = outcome.resultCode;
  run.resultText = outcome.resultText;
  run.durationMs = outcome.durationMs;
  // The stamp has to come before the result line, which shows the run's time and offset. Version
  // numbers 1 and 4 are passed as "1.4".
  history::StampRun(
      run, std::to_string(appVersion_.numbers[0]) + "." + std::to_string(appVersion_.numbers[1]));
  // The run has ended: whatever the library left of its progress bar must
  // not cover the result line.
  progress_->hide();
  ShowResultLine(
      FromUtf8(ResultLine({run.passed, run.timeUtc, run.utcOffset, run.part, outcome.codeSize,
                           outcome.chipChecksum, outcome.durationMs})));
  // The run is moved away here, so nothing after this line may read it; the result line above
  // still needed its fields.
  RecordRun(std::move(run), outcome);
}

void CFlashQuillDlg::ShowResultLine(const QString& line) {
  if (!resultPaneWide_) {
    // The line needs about as much room as panes 0 and 1 have together, so
    // from the first result on pane 0 takes pane 1's place and the
    // library's version moves to its tooltip (and stays in the About box).
    resultPaneWide_ = true;
    // The version is copied to the tooltip while pane 1 still stands in the bar. This whole
    // rebuilding happens once, and later results only replace the text.
    statusPanes_[0]->setToolTip(statusPanes_[1]->text());
    statusBar_->removeWidget(statusPanes_[1]);
    statusPanes_[1]->hide();
    // removeWidget() hides the widget without deleting it, so pane 0 can be inserted again but
    // needs the explicit show() below.
    statusBar_->removeWidget(statusPanes_[0]);
    // setFixedWidth() had set the minimum and the maximum alike. Both must be lifted, or the
    // stretch factor would have no effect.
    statusPanes_[0]->setMinimumWidth(0);
    statusPanes_[0]->setMaximumWidth(QWIDGETSIZE_MAX);
    statusBar_->insertWidget(0, statusPanes_[0], 1);
    statusPanes_[0]->show();
    // The bar that covers the operation pane stays above it.
    progress_->raise();
  }
  statusPanes_[0]->setText(line);
}

void CFlashQuillDlg::RecordRun(history::HistoryRun run, const job::RunOutcome& outcome) {
  // Read anew for every run: the History dialog or another process may
  // have changed the switch or the server meanwhile.
  const history::HistoryRecorder recorder = history::HistoryRecorder::ForStation();
  if (!recorder.Enabled()) {
    // With recording switched off, an earlier failure no longer matters; without the reset its
    // message would stay in the pane.
    notRecorded_.reset();
    ShowHistoryStatus();
    return;
  }
  run.backend = BackendText(outcome.resultCode);
  // An empty result means the row was stored; otherwise it holds the reason, which goes to the
  // status pane and to stderr.
  notRecorded_ = recorder.Record(run);
  if (notRecorded_) {
    const QString note =
        Text(texts::RunResultTexts, texts::kRunNotRecorded).arg(FromUtf8(*notRecorded_));
    std::fprintf(stderr, "%s\n", note.toUtf8().constData());
    std::fflush(stderr);
  }
  ShowHistoryStatus();
  // Runs even when this row could not be recorded, since older rows may still be waiting. When the
  // sending ends, sendFinished brings the pane up to date again.
  runHistory_->SendWaiting(recorder);
}

std::string CFlashQuillDlg::BackendText(std::int64_t resultCode) {
  // The adapter is asked only after a run whose result code shows that it answered. Until then the
  // text is empty and nothing is kept, so a later run tries again; once obtained, the text is
  // reused.
  if (!backend_ && adapter::AdapterAnswered(resultCode))
    backend_ = adapter::AdapterInformationText();
  return backend_.value_or("");
}

void CFlashQuillDlg::dragEnterEvent(QDragEnterEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  // One loadable file among several is enough to accept the drag, but only while Load File itself
  // is allowed.
  if (std::any_of(files.begin(), files.end(), Loadable) && gate_.IsEnabled(texts::id::kLoadFile)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CFlashQuillDlg::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  const auto first = std::find_if(files.begin(), files.end(), Loadable);
  if (first == files.end()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The name and the count are copied because the event's data is gone when the posted call runs.
  // The count covers all local files, loadable or not: if only the second of three can be loaded,
  // it opens and the note says 3.
  const QString chosen = *first;
  // The load asks its questions after the drop has finished, so the program
  // the file came from is not held while they wait. Several images would
  // each ask where they go and overwrite each other, so only the first
  // loadable one in the user's order opens, and the status bar says so.
  QMetaObject::invokeMethod(
      this,
      [this, chosen, count = files.size()] {
        if (OpenFile(chosen) && count > 1) {
          statusBar_->showMessage(Text(texts::OpenFileTexts, texts::kOpenFirstOfMany)
                                      .arg(count)
                                      .arg(QFileInfo(chosen).fileName()),
                                  kOpenNoteMs);
        }
      },
      Qt::QueuedConnection);
}

void CFlashQuillDlg::RetitleSystemMenu() {
  languageMenu_->setTitle(Text(texts::SystemMenuTexts, texts::kSystemMenuLanguage));
  // BuildSystemMenu calls this method before SetUpRecentFiles has created the recent menu, so the
  // pointer is still null the first time.
  if (recentMenu_ != nullptr) {
    recentMenu_->setTitle(Text(texts::OpenFileTexts, texts::kOpenRecentMenu));
    FillRecentFilesMenu();
  }
  for (QAction* item : languageMenu_->actions()) {
    // Index 0 gives 19 * 16 = 304 and index 1 gives 320, which are compared with the commands
    // stored in the items. OnSysCommand goes the opposite way, from command to index.
    item->setChecked(item->data().toInt() == (19 + texts::LanguageIndex()) * 16);
  }
  adapterItem_->setText(Text(texts::AdapterMenuItem, 0));
  historyItem_->setText(Text(texts::HistoryMenuItem, 0));
  aboutItem_->setText(Text(texts::SystemMenuTexts, texts::kSystemMenuAbout) + QLatin1Char(' ') +
                      FromUtf8(environment_.appName));
}

void CFlashQuillDlg::ShowSystemMenu() {
  // A key press has no place on the screen, so the menu opens at the centre of the banner.
  systemMenu_->popup(banner_->mapToGlobal(banner_->rect().center()));
}

void CFlashQuillDlg::OnSysCommand(int command) {
  const int masked = command & kCommandMask;
  if (masked == kCommandAbout) {
    ShowAbout();
  } else if (masked == kCommandAdapter) {
    ShowAdapterDialog();
  } else if (masked == kCommandHistory) {
    ShowHistoryDialog();
  } else if (masked == texts::kCommandEnglish || masked == texts::kCommandChinese) {
    // The language commands lie 16 apart: the English one gives index 0, the next one 1. Choosing
    // the active language ends here, without writing settings or setting texts again.
    const int language = (masked - texts::kCommandEnglish) / 16;
    if (language != texts::LanguageIndex()) {
      texts::SetLanguageIndex(language);
      ApplyLanguage();
    }
  }
}

// Reads the language from texts::LanguageIndex(), so a caller sets the index first. It saves the
// index and then renews the texts in turn: Qt's own, the menu, the window, the page, the job and
// the history pane.
void CFlashQuillDlg::ApplyLanguage() {
  settings_.WriteLanguage(texts::LanguageIndex());
  qtTexts_.Use(texts::LanguageIndex() == texts::kChinese ? QStringLiteral("zh_CN") : QString());
  RetitleSystemMenu();
  texts::ApplyTextTable(this, nullptr, texts::MainWindowTexts);
  page_->ApplyLanguage();
  job_.LanguageChanged();
  if (runHistory_ != nullptr)
    ShowHistoryStatus();
}

QWidget* CFlashQuillDlg::FlashPageArea() const {
  return bufferTabs_->widget(0);
}

void CFlashQuillDlg::ShowAbout() {
  CAboutDlg::Facts facts;
  facts.appName = environment_.appName;
  facts.appVersionText = appVersion_.productVersion;
  facts.companyText = appVersion_.companyName;
  VersionNumbers numbers{};
  // The version is read from the file at each opening, so the box does not depend on what the
  // status bar showed at start.
  if (!libraryFile_.empty()) {
    ReadLibraryVersion(libraryFile_, numbers, &facts.libraryVersionText);
  }
  // Unlike the adapter and history dialogs, this box may open during a run; the flag then keeps it
  // from calling the library.
  facts.adapterBusy = job_.Busy();
  CAboutDlg about(facts, this);
  about.exec();
}

void CFlashQuillDlg::ShowAdapterDialog() {
  // The running operation read its settings when it began; a new choice
  // would only confuse what the status bar says about it.
  if (job_.Busy()) {
    return;
  }
  CAdapterDlg dialog(adapter::ActiveAdapter(),
                     adapter::UserSettingsPath(adapter::LinkedLibraryFolder()), this);
  dialog.exec();
  // Refreshed after OK and Cancel alike. The pane asks for the active adapter again and does not
  // rely on the dialog's answer, so it shows what is in force.
  RefreshAdapterStatus();
}

void CFlashQuillDlg::ShowHistoryDialog() {
  // Opened inside the wait for the worker, the modal dialog would hold back
  // the end of the run until it was closed.
  if (job_.Busy()) {
    return;
  }
  history::CHistoryDlg dialog(history::DefaultHistoryPath(), history::HistorySettingsPath(), this);
  dialog.exec();
}

void CFlashQuillDlg::RefreshAdapterStatus() {
  adapterPane_->setText(FromUtf8(adapter::AdapterStatusText(adapter::ActiveAdapter())));
}

QString CFlashQuillDlg::AdapterStatusText() const {
  return adapterPane_->text();
}

void CFlashQuillDlg::PartSelected(const PartRecord& part) {
  page_->PartSelected(&part);
}

void CFlashQuillDlg::PartListsChanged() {
  SyncList(texts::id::kTypeList, job_.Selection().Types());
  SyncList(texts::id::kSeriesList, job_.Selection().Series());
  SyncList(texts::id::kPartList, job_.Selection().Parts());
  // The lists come first and the enabled states last, so a list is not opened to the user with its
  // old items.
  RefreshControls();
}

void CFlashQuillDlg::OptionPanelChanged() {
  optionView_->Show();
  RefreshControls();
}

void CFlashQuillDlg::SyncList(int controlId, const fq::parts::ChoiceList& list) {
  auto* combo = qobject_cast<QComboBox*>(platform::FindControl(this, controlId));
  // Filling the list changes its current index. Without the blocker each change would run
  // OnTypeChanged, OnSeriesChanged or OnPartChanged and send the job its own selection back as a
  // new choice.
  const QSignalBlocker quiet(combo);
  // The items are replaced only when their number, a text or a data value differs. The `same` in
  // the loop condition stops at the first difference and also skips the loop when the counts
  // already disagree.
  bool same = combo->count() == list.Size();
  for (int i = 0; same && i < list.Size(); ++i) {
    const fq::parts::ChoiceItem& item = list.Items()[static_cast<std::size_t>(i)];
    same = combo->itemText(i) == FromUtf8(item.text) && combo->itemData(i).toInt() == item.data;
  }
  if (!same) {
    combo->clear();
    for (const fq::parts::ChoiceItem& item : list.Items()) {
      combo->addItem(FromUtf8(item.text), item.data);
    }
  }
  // Set in both cases, because the selection can move while the items stay the same.
  combo->setCurrentIndex(list.Selected());
}

void CFlashQuillDlg::RefreshControls() {
  const fq::parts::DeviceSelection& selection = job_.Selection();
  // All conditions go into gate_ before any widget is touched; the loop below then asks it for the
  // combined answer.
  gate_.SetPartSelected(job_.Part() != nullptr);
  gate_.SetOwnState(texts::id::kTypeList, selection.Types().Enabled());
  gate_.SetOwnState(texts::id::kSeriesList, selection.Series().Enabled());
  gate_.SetOwnState(texts::id::kPartList, selection.Parts().Enabled());
  gate_.SetOwnState(texts::id::kInsertIsp, job_.InsertIspEnabled());
  gate_.SetOwnState(texts::id::kSaveVqp, job_.SaveVqpAllowed());
  gate_.SetOwnState(texts::id::kOffLineMode, job_.OffLineModeEnabled());
  gate_.SetOwnState(texts::id::kReadChecksum, job_.ChipChecksumAllowed());
  const fq::parts::OptionPanelModel& options = job_.Options();
  for (int i = 0; i < fq::parts::kOptionListCount; ++i) {
    const fq::parts::OptionListSlot& slot = options.List(i);
    // A slot whose option key is 0 stays disabled, whatever its list says.
    gate_.SetOwnState(texts::id::kFirstOptionList + i, slot.optionKey != 0 && slot.list.Enabled());
  }
  for (int i = 0; i < fq::parts::kOptionCheckCount; ++i) {
    gate_.SetOwnState(texts::id::kFirstOptionCheck + i, options.Check(i).enabled);
  }
  for (const platform::ControlDef& def : MainWindowControls()) {
    switch (def.kind) {
      case platform::ControlKind::PushButton:
      case platform::ControlKind::DropDownList:
      case platform::ControlKind::DropDownCombo:
      case platform::ControlKind::CheckBox:
        if (QWidget* control = platform::FindControl(this, def.id)) {
          control->setEnabled(gate_.IsEnabled(def.id));
        }
        break;
      default:
        break;
    }
  }
  // The arrow and the recent menu have no condition of their own. They follow Load File, the same
  // state OpenFile checks, so the ways to open a file are shut and opened together.
  recentArrow_->setEnabled(gate_.IsEnabled(texts::id::kLoadFile));
  recentMenu_->menuAction()->setEnabled(gate_.IsEnabled(texts::id::kLoadFile));
  if (QWidget* saveChipChecksum = platform::FindControl(this, texts::id::kSaveChipChecksum)) {
    saveChipChecksum->setEnabled(gate_.IsEnabled(texts::id::kSaveChipChecksum));
  }
}

QString CFlashQuillDlg::StatusText(int pane) const {
  return (pane == 0 || pane == 1) ? statusPanes_[pane]->text() : QString();
}

void CFlashQuillDlg::BusyChanged(bool busy) {
  // The gate must know the new state before RefreshControls reads it. The two menu items are set
  // directly because they are not controls in the window's table.
  gate_.SetBusy(busy);
  adapterItem_->setEnabled(!busy);
  historyItem_->setEnabled(!busy);
  if (!busy) {
    RefreshAdapterStatus();
  }
  RefreshControls();
}

// accept(), reject() and the window's close button all end here. During an operation the request
// is only stored, and a later one replaces it. Otherwise unsaved edits are asked about, and a
// refusal keeps the window open. closed_ makes the question and the saving of settings happen
// once, even if done() is entered again.
void CFlashQuillDlg::done(int result) {
  if (state_.Busy) {
    // Closing would abandon the worker and the context it uses.
    heldClose_ = result;
    return;
  }
  if (!closed_ && !MayDiscardEdits()) {
    return;
  }
  if (!closed_) {
    closed_ = true;
    // The remembered part has to be put into the values before they are saved.
    settings_.values_.partNo = job_.RememberedPart();
    settings_.SaveSettings();
  }
  QDialog::done(result);
}

bool CFlashQuillDlg::MayDiscardEdits() {
  if (!page_->Modified()) {
    return true;
  }
  // Any answer other than Yes keeps the window and the edits.
  return platform::Messages().ShowMessage(
             this, Text(texts::StatusMessages, texts::kMsgDiscardEdits).toStdString(),
             environment_.appName, platform::MessageIcon::Warning,
             platform::MessageButtons::YesNo) == platform::MessageAnswer::Yes;
}

void CFlashQuillDlg::FinishHeldClose() {
  if (heldClose_ && !state_.Busy) {
    // The request is taken out before done() runs. If the user then refuses to discard edits, no
    // old request is left that would close the window after the next operation.
    const int result = *heldClose_;
    heldClose_.reset();
    done(result);
  }
}

void CFlashQuillDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The Enter key of the number pad carries KeypadModifier and counts as plain Enter; with
      // Ctrl, Alt or Shift the key goes on to QDialog.
      if (event->modifiers() & ~Qt::KeypadModifier) {
        break;
      }
      // Enter presses the focused button. With the focus elsewhere it closes the window by way of
      // accept() and done().
      if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
        button->click();
      } else {
        accept();
      }
      event->accept();
      return;
    case Qt::Key_Escape:
      reject();
      event->accept();
      return;
    case Qt::Key_Menu:
      // Reached only when the focused control has no use for the key; some
      // platforms turn it into a context menu request as well, which then
      // finds the menu open.
      ShowSystemMenu();
      event->accept();
      return;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

void CFlashQuillDlg::contextMenuEvent(QContextMenuEvent* event) {
  // The keyboard's menu key anywhere in the window opens the window's menu;
  // the mouse opens it on the banner only.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    if (!systemMenu_->isVisible()) {
      ShowSystemMenu();
    }
    event->accept();
    return;
  }
  // An ignored event goes on to the parent, so a right click outside the banner opens nothing
  // here.
  event->ignore();
}

bool CFlashQuillDlg::eventFilter(QObject* watched, QEvent* event) {
  // Installed on qApp, the filter sees the events of the program's other objects too. The object
  // and the type are tested before the cast, which is valid only for this kind of event.
  if (watched == qApp && event->type() == QEvent::ApplicationStateChange &&
      static_cast<QApplicationStateChangeEvent*>(event)->applicationState() ==
          Qt::ApplicationActive) {
    // The settings file may have been edited meanwhile.
    RefreshAdapterStatus();
    job_.WindowActivated();
  }
  return QDialog::eventFilter(watched, event);
}

std::intptr_t CFlashQuillDlg::WindowProc(void* self, std::uint32_t message, std::uintptr_t,
                                         std::intptr_t lparam) {
  // `self` is the pointer given to vqRegisterWindow. Unknown messages are ignored, and every
  // message is answered with 0.
  auto* window = static_cast<CFlashQuillDlg*>(self);
  switch (message) {
    case VANTIC_MSG_PROGRESS_POS:
      window->progress_->setValue(static_cast<int>(lparam));
      break;
    case VANTIC_MSG_PROGRESS_SHOW:
      // Any value other than VANTIC_SHOW_HIDE shows the bar.
      window->progress_->setVisible(lparam != VANTIC_SHOW_HIDE);
      break;
    case VANTIC_MSG_STATUS:
      // Without a text for the value, the phase shown last stays.
      if (const auto text = job::StatusPaneText(lparam)) {
        window->ShowPhase(FromUtf8(*text));
      }
      break;
    default:
      break;
  }
  return 0;
}

void CFlashQuillDlg::OnTypeChanged(int controlId) {
  // Handlers get only the control id, so the index is read from the list itself, after it has
  // changed.
  job_.ChooseType(qobject_cast<QComboBox*>(platform::FindControl(this, controlId))->currentIndex());
}

void CFlashQuillDlg::OnSeriesChanged(int controlId) {
  job_.ChooseSeries(
      qobject_cast<QComboBox*>(platform::FindControl(this, controlId))->currentIndex());
}

void CFlashQuillDlg::OnPartChanged(int controlId) {
  job_.ChoosePart(qobject_cast<QComboBox*>(platform::FindControl(this, controlId))->currentIndex());
}

void CFlashQuillDlg::OnLoadFile(int) {
  RememberRecentFile(job_.LoadFile());
}

void CFlashQuillDlg::OnInsertIsp(int) {
  job_.InsertIsp();
}

void CFlashQuillDlg::OnSaveVqp(int) {
  job_.SaveVqp();
}

void CFlashQuillDlg::OnUpdateTarget(int) {
  job_.UpdateTarget();
  // A close asked for during the update was only stored by done(). It is carried out here, once
  // the command has returned and Busy is off.
  FinishHeldClose();
}

void CFlashQuillDlg::OnOffLineMode(int) {
  // The command tells an unsupported library apart from a running
  // operation itself, so it runs whatever Busy says.
  job_.OffLineMode();
  // The command held Busy itself; a close asked for meanwhile waited.
  FinishHeldClose();
}

void CFlashQuillDlg::OnSaveBuffer(int) {
  job_.SaveBuffer();
}

void CFlashQuillDlg::OnCheckId(int) {
  job_.CheckId();
}

void CFlashQuillDlg::OnReadChecksum(int) {
  job_.ReadChipChecksum();
}

void CFlashQuillDlg::OnExit(int) {
  // Goes through done(), so Exit is held back during an operation and asks about unsaved edits as
  // the close button does.
  accept();
}

void CFlashQuillDlg::OnOptionList(int controlId) {
  // The position in the option panel is the distance from the first id: the control at
  // kFirstOptionList + 2 is list 2, counted from 0.
  job_.ChooseOption(
      controlId - texts::id::kFirstOptionList,
      qobject_cast<QComboBox*>(platform::FindControl(this, controlId))->currentIndex());
}

void CFlashQuillDlg::OnOptionCheck(int controlId) {
  // clicked comes after the box has toggled, so isChecked() is already the new state.
  job_.ClickOption(
      controlId - texts::id::kFirstOptionCheck,
      qobject_cast<QAbstractButton*>(platform::FindControl(this, controlId))->isChecked());
}

void CFlashQuillDlg::OnBufferTab(int) {
  if (bufferTabs_->currentIndex() == 0) {
    FlashPageArea()->show();
  }
}

std::optional<buffer::InsertAreaChoice> CFlashQuillDlg::ChooseInsertArea(
    const buffer::InsertAreaRequest& request) {
  // A chooser supplied in answers_ takes the place of the window's own dialog; null falls back to
  // it. The pointer is followed at each question, so the supplied object has to live as long as
  // the window may ask.
  buffer::InsertAreaChooser& chooser = answers_.insertArea ? *answers_.insertArea : areaDialog_;
  return chooser.Choose(request);
}

std::optional<isp::IspCodeChoice> CFlashQuillDlg::ChooseIspCode(
    const isp::IspCodeRequest& request) {
  isp::IspCodeChooser& chooser = answers_.ispCode ? *answers_.ispCode : ispDialog_;
  return chooser.Choose(request);
}

std::optional<std::string> CFlashQuillDlg::AskCustomerString() {
  // One project object answers all four project questions, chosen in the same way as the choosers
  // above.
  return (answers_.project ? *answers_.project : projectDialogs_).AskCustomerString();
}

std::optional<project::RequestFormFields> CFlashQuillDlg::AskRequestFormFields() {
  return (answers_.project ? *answers_.project : projectDialogs_).AskRequestFormFields();
}

void CFlashQuillDlg::ShowRequestForm(const TargetContext& ctx, const PartRecord& part) {
  (answers_.project ? *answers_.project : projectDialogs_).ShowRequestForm(ctx, part);
}

bool CFlashQuillDlg::EditOffLineSettings(TargetContext& ctx, std::uint32_t maxStart) {
  return (answers_.project ? *answers_.project : projectDialogs_)
      .EditOffLineSettings(ctx, maxStart);
}

buffer::ByteView CFlashQuillDlg::BufferBytes() const {
  return page_->BufferBytes();
}

void CFlashQuillDlg::AssignBuffer(buffer::ByteView bytes) {
  page_->AssignBuffer(bytes);
}

void CFlashQuillDlg::ShowFacts(const buffer::PageFacts& facts) {
  page_->ShowFacts(facts);
}

std::string CFlashQuillDlg::BufferChecksumText() const {
  // The checksum is read back from the page's control, so the history holds the same text that the
  // user sees.
  return platform::ControlText(page_->control(fq::texts::id::kBufferChecksum)).toStdString();
}

void CFlashQuillDlg::ShowSaveChipChecksum(bool shown, bool checked) {
  page_->ShowSaveChipChecksum(shown, checked);
}

void CFlashQuillDlg::BufferSaved() {
  // Clears the modified state that ShowTitle and MayDiscardEdits ask for, so closing after a save
  // raises no question.
  page_->MarkSaved();
}

}  // namespace fq::shell
