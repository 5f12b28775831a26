/*
 * Shows a catalogue of tools and installs and starts the versions picked from it. A selection
 * change runs downwards: a new line refills the tool list, the tool refills the version list, and
 * the version sets the Download and Execute buttons. Downloads and installs go through runBusy,
 * which gives a WorkerHost to a worker thread and runs a local event loop until that thread ends.
 * Meanwhile busy_ makes the selection and button handlers return at once, and cancel_ carries the
 * user's stop request to the worker. start() has to load the catalogue before any tool can be
 * selected.
 */
#include "CToolHarborDlg.h"

#include "CAboutDlg.h"
#include "CPictureFrame.h"
#include "Dialog.h"
#include "Install.h"
#include "LauncherArt.h"
#include "LauncherLayout.h"
#include "MessageService.h"
#include "Paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <system_error>

namespace toolharbor::app {

namespace {

QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}

std::string MessageCaption() {
  return platform::ApplicationName();
}

// The events by which a user acts on a window; kept out while a download
// runs.
bool IsUserInput(QEvent::Type type) {
  // Close is left out on purpose of the list: it has to reach closeEvent, which asks the user what
  // to do while work runs.
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Qt offers a key first as ShortcutOverride and may then deliver it as Shortcut instead of
    // KeyPress, so the stages are listed side by side.
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// The path travels as one argument and not through a shell, so spaces in it need no quoting.
void OpenWithDesktop(const std::filesystem::path& file) {
  // A failure to open is not reported.
  QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(file.string())});
}

}  // namespace

// The host of work on the worker thread: what it shows is posted to the
// window, what it asks waits for the window's answer, and its downloads run
// right there on the worker with the window's cancel flag.
class CToolHarborDlg::WorkerHost : public LauncherHost {
 public:
  explicit WorkerHost(CToolHarborDlg& window) : window_(window) {}

  void SetStatus(const std::string& text) override {
    // The text is captured by value because the worker goes on at once and its string may be gone
    // when the window gets to the queued call.
    QMetaObject::invokeMethod(
        &window_, [w = &window_, text] { w->showStatus(text); }, Qt::QueuedConnection);
  }
  void SetProgress(int percent) override {
    // Remembered on the worker's side, so that Unpacking can compare percentages without asking
    // the window.
    shownPercent_ = percent;
    QMetaObject::invokeMethod(
        &window_, [w = &window_, percent] { w->showProgress(percent); }, Qt::QueuedConnection);
  }
  bool Download(const std::string& url, const std::filesystem::path& file,
                std::uint64_t maxBytes) override {
    // Calling an empty std::function would throw; with no downloader set, a request counts as a
    // failed download instead.
    if (!window_.options_.download)
      return false;
    // Called on the worker during the transfer. The numbers and the converted text are copied into
    // the queued call, since the window shows them later.
    const ProgressFn progress = [this](std::uint64_t soFar, std::uint64_t total,
                                       const std::string& text) {
      QMetaObject::invokeMethod(
          &window_,
          [w = &window_, soFar, total, shown = ToQt(text)] {
            w->reportProgress(static_cast<quint64>(soFar), static_cast<quint64>(total), shown);
          },
          Qt::QueuedConnection);
    };
    DownloadLimits limits;
    limits.maxBytes = maxBytes;
    // The address is passed, not the current value, so that a press of Cancel in the middle of the
    // transfer can still be seen.
    limits.cancel = &window_.cancel_;
    return window_.options_.download(url, file, progress, limits);
  }
  void ShowStopMessage(const std::string& text) override {
    // Capturing the text by reference works because the worker stands still until the window has
    // closed the message. The same call made from the UI thread would deadlock, so this host
    // belongs on the worker only.
    QMetaObject::invokeMethod(
        &window_, [w = &window_, &text] { w->showStop(text); }, Qt::BlockingQueuedConnection);
  }
  void ShowWarning(const std::string& text) override {
    QMetaObject::invokeMethod(
        &window_, [w = &window_, &text] { w->showWarning(text); }, Qt::BlockingQueuedConnection);
  }
  bool Confirm(const std::string& question) override {
    bool answer = false;
    // The window's thread writes the answer and the worker reads it after the blocking call has
    // returned, so the plain bool needs no lock.
    QMetaObject::invokeMethod(
        &window_, [w = &window_, &question, &answer] { answer = w->askYesNo(question); },
        Qt::BlockingQueuedConnection);
    return answer;
  }
  void Unpacking(std::uint64_t index, std::uint64_t count) override {
    // One update per percent, not per entry.
    const int percent = ProgressPercent(index, count);
    if (percent != shownPercent_)
      SetProgress(percent);
  }
  const std::atomic<bool>* CancelFlag() const override { return &window_.cancel_; }

 private:
  CToolHarborDlg& window_;
  // Lies outside the bar's 0 to 100, so if nothing has been set before, a first percentage of 0
  // still counts as a change and is posted.
  int shownPercent_ = -1;
};

QFont launcherFont() {
  const QStringList families = QFontDatabase::families();
  // Starts as the application's default font: with none of the three families installed that
  // family stays, still at 8 points. The first match in the list wins.
  QFont font;
  for (const char* family : {"Tahoma", "DejaVu Sans", "Liberation Sans"}) {
    if (families.contains(QLatin1String(family), Qt::CaseInsensitive)) {
      font.setFamily(QLatin1String(family));
      break;
    }
  }
  font.setPointSize(8);
  return font;
}

CToolHarborDlg::CToolHarborDlg(LauncherOptions options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)) {
  // Filled in once here, so that systemCommand can call it without testing for an empty function.
  if (!options_.openDocument) {
    options_.openDocument = OpenWithDesktop;
  }
  // Naming the hints one by one leaves the window without minimise, maximise and context-help
  // buttons.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("ToolHarbor"));
  setWindowIcon(makeWindowIcon());
  // Must come before buildControls, which derives the base units for every control's position from
  // font().
  setFont(launcherFont());
  QPalette colours = palette();
  const QColor background(kBackgroundRed, kBackgroundGreen, kBackgroundBlue);
  colours.setColor(QPalette::Window, background);
  // Base is the colour lists paint behind their items; set to the background, it lets them blend
  // into the window.
  colours.setColor(QPalette::Base, background);
  colours.setColor(QPalette::WindowText, Qt::black);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
  setAutoFillBackground(true);
  platform::SizeDialog(this, kLauncherWidthDu, kLauncherHeightDu);
  // Creates strip_, to which buildWindowMenu then attaches the menu, so the two calls cannot
  // change places.
  buildControls();
  buildWindowMenu();
}

CToolHarborDlg::~CToolHarborDlg() = default;

void CToolHarborDlg::buildControls() {
  const platform::BaseUnits units = platform::DialogBaseUnits(font());
  // The table and the switch must agree. An id without a case would leave widget null when its id
  // and place are set, and a control missing from the table would leave a null member that the
  // code after the loop uses.
  for (const LauncherControl& control : kLauncherControls) {
    QWidget* widget = nullptr;
    switch (control.id) {
      case kIdLineList:
        widget = lineList_ = new QComboBox(this);
        break;
      case kIdToolList:
        widget = toolList_ = new QListWidget(this);
        toolList_->setSelectionMode(QAbstractItemView::SingleSelection);
        toolList_->setFrameShape(QFrame::Box);
        break;
      case kIdVersionList:
        widget = versionList_ = new QComboBox(this);
        break;
      case kIdDownload:
        widget = downloadButton_ = new QPushButton(QStringLiteral("Download"), this);
        break;
      case kIdExecute:
        widget = executeButton_ = new QPushButton(QStringLiteral("Execute"), this);
        break;
      case kIdCancel:
        widget = cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
        cancelButton_->hide();
        break;
      case kIdProgress:
        widget = progressBar_ = new QProgressBar(this);
        progressBar_->setRange(0, 100);
        progressBar_->setValue(0);
        progressBar_->setTextVisible(false);
        break;
      case kIdStatus:
        widget = statusLine_ = new QLabel(this);
        statusLine_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        break;
      case kIdDescriptionArea:
        widget = descriptionArea_ = new CPictureFrame(this);
        break;
      case kIdImageArea:
        widget = imageArea_ = new CPictureFrame(this);
        break;
      case kIdStrip:
        widget = strip_ = new QLabel(this);
        strip_->setPixmap(QPixmap::fromImage(makeStripImage()));
        strip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        break;
    }
    platform::SetControlId(widget, control.id);
    platform::PlaceControl(widget, control.rect, units);
  }
  // A static picture takes the size of its bitmap.
  strip_->resize(kStripWidth, kStripHeight);
  // Puts the strip at the bottom of the stacking order, so that it covers no control that overlaps
  // it.
  strip_->lower();

  // A drop-down list's rectangle includes its opened list; closed, it is
  // as high as the style makes it, and the rest goes to the opened list.
  for (QComboBox* combo : {lineList_, versionList_}) {
    // Read before the resize, as it is the only source of the opened list's height. With a full
    // height of 200, a closed height of 24 and a font height of 16, an item takes 18 pixels and
    // (200 - 24) / 18 gives 9 visible rows. Both std::max calls keep the results at 1 or more,
    // which also rules out a division by zero.
    const int fullHeight = combo->height();
    combo->resize(combo->width(), combo->sizeHint().height());
    const int itemHeight = std::max(1, combo->fontMetrics().height() + 2);
    combo->setMaxVisibleItems(std::max(1, (fullHeight - combo->height()) / itemHeight));
  }

  setTabOrder(lineList_, toolList_);
  setTabOrder(toolList_, versionList_);
  setTabOrder(versionList_, downloadButton_);
  setTabOrder(downloadButton_, executeButton_);
  for (QWidget* passive : std::initializer_list<QWidget*>{progressBar_, statusLine_,
                                                          descriptionArea_, imageArea_, strip_}) {
    passive->setFocusPolicy(Qt::NoFocus);
  }

  connect(lineList_, &QComboBox::currentIndexChanged, this, [this] { onLineChanged(); });
  connect(toolList_, &QListWidget::currentRowChanged, this, [this] { onToolChanged(); });
  connect(versionList_, &QComboBox::currentIndexChanged, this, [this] { onVersionChanged(); });
  connect(downloadButton_, &QPushButton::clicked, this, [this] { onDownload(); });
  connect(executeButton_, &QPushButton::clicked, this, [this] { onExecute(); });
  // Only raises the flag. The window stays busy until the worker has noticed it and returned.
  connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel_ = true; });
}

void CToolHarborDlg::buildWindowMenu() {
  // Window managers give a program no system menu of its own, so its items
  // live in a menu on the left strip, also opened by the context-menu key
  // and Shift+F10.
  windowMenu_ = new QMenu(this);
  QAction* about = windowMenu_->addAction(QStringLiteral("關於 ToolHarbor(&A)..."));
  // The command number travels in the action's data, so one handler for the whole menu can pass it
  // on to systemCommand.
  about->setData(kCommandAbout);
  QAction* help = windowMenu_->addAction(QStringLiteral("Help(&H)"));
  help->setData(kCommandHelp);
  // No help file is shipped everywhere; an item that opens nothing is hidden.
  help->setVisible(helpFileExists());
  // Looked up again at each opening, because the help file may appear or vanish while the window
  // is open.
  connect(windowMenu_, &QMenu::aboutToShow, this,
          [this, help] { help->setVisible(helpFileExists()); });
  connect(windowMenu_, &QMenu::triggered, this,
          [this](QAction* action) { systemCommand(action->data().toInt()); });

  strip_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(strip_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { windowMenu_->popup(strip_->mapToGlobal(pos)); });
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
    auto* shortcut = new QShortcut(keys, this);
    // A key press has no mouse position, so the menu opens at the window's top, one strip width
    // from its left edge.
    connect(shortcut, &QShortcut::activated, this,
            [this] { windowMenu_->popup(mapToGlobal(QPoint(strip_->width(), 0))); });
  }
}

StartupResult CToolHarborDlg::start() {
  StartupResult result = StartupResult::kNoCatalog;
  // The worker fills this local catalogue and catalog_ is replaced only after runBusy has
  // returned. The window therefore never reads a half-filled one, and a failed start leaves
  // catalog_ as it was.
  ToolCatalog catalog;
  runBusy([this, &result, &catalog](LauncherHost& host) {
    result = runStartup(host, options_.dataFolder, options_.catalogUrl, catalog);
  });
  if (result != StartupResult::kLoaded)
    return result;
  catalog_ = std::move(catalog);
  setWindowTitle(ToQt(catalogCaption(catalog_)));
  // Filling and selecting the first line raises no line change: the tool
  // list is filled by the first refresh.
  const QSignalBlocker blocker(lineList_);
  lineList_->clear();
  for (int i = 0; i < catalog_.lineCount(); ++i)
    lineList_->addItem(ToQt(catalog_.lineName(i)));
  if (lineList_->count() > 0)
    lineList_->setCurrentIndex(0);
  // A window shown before the catalogue was read gets its first refresh now.
  if (isVisible())
    queueRefresh();
  return result;
}

void CToolHarborDlg::systemCommand(int command) {
  // The low four bits do not count, as with system commands on Windows: 35 & ~0xF gives 32 and
  // opens the help just as 32 does.
  switch (command & ~0xF) {
    case kCommandAbout: {
      CAboutDlg about(this);
      about.exec();
      break;
    }
    case kCommandHelp:
      // Tested here as well as in the menu, since this method is public and can be called without
      // it.
      if (helpFileExists())
        options_.openDocument(options_.shippedFolder / kHelpFileName);
      break;
    default:
      break;
  }
}

bool CToolHarborDlg::helpFileExists() const {
  // With an error code the check does not throw; a folder that cannot be read counts as having no
  // help file.
  std::error_code ec;
  return std::filesystem::is_regular_file(options_.shippedFolder / kHelpFileName, ec);
}

bool CToolHarborDlg::catalogFileExists() const {
  std::error_code ec;
  return std::filesystem::exists(options_.dataFolder / kCatalogFileName, ec);
}

void CToolHarborDlg::queueRefresh() {
  // Showing a window usually activates it too, and both events ask for a refresh. The flag folds
  // such requests into one, which the zero timer runs once control is back in the event loop.
  if (refreshQueued_)
    return;
  refreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the refresh and not after it, so that a request arriving while refresh() runs
    // queues a new one instead of being dropped.
    refreshQueued_ = false;
    refresh();
  });
}

void CToolHarborDlg::refresh() {
  // A running download ends with its own view update.
  if (busy_ || !catalogFileExists())
    return;
  // After start() the combo box stands at 0 while toolListLine_ is still -1, so the first refresh
  // comes through here and fills the tool list. Later refreshes find both equal and only update
  // the selected tool.
  if (toolListLine_ != lineList_->currentIndex() || toolListLine_ < 0) {
    onLineChanged();
    return;
  }
  showTool(false);
}

bool CToolHarborDlg::event(QEvent* event) {
  // Activation often means the user comes back from another program that may have changed the tool
  // folders, hence the new look at the disk.
  if (event->type() == QEvent::WindowActivate)
    queueRefresh();
  return QDialog::event(event);
}

void CToolHarborDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  queueRefresh();
}

void CToolHarborDlg::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // Refused whatever the answer will be, since runBusy is still on the stack below; after a yes,
    // the timer it sets at its end closes the window.
    event->ignore();
    // Once a yes is noted, further attempts to close are refused without asking again. The flag is
    // set while runBusy's loop is still waiting beneath this call, so it is seen even if the
    // worker ended while the question stood open.
    if (!closeWhenIdle_ && askYesNo(kStopQuestion)) {
      closeWhenIdle_ = true;
      cancel_ = true;
    }
    return;
  }
  QDialog::closeEvent(event);
}

// QDialog leads Escape through here, and also the closing of a visible dialog. While busy the call
// does nothing, so the dialog is not hidden under running work; a stop is asked for in closeEvent.
void CToolHarborDlg::reject() {
  if (!busy_)
    QDialog::reject();
}

void CToolHarborDlg::keyPressEvent(QKeyEvent* event) {
  // Enter closes the window as a dialog's accept key, unless a push button
  // has the focus and takes it as a click.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier &&
      qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// runBusy installs this filter on the application, so it sees the events of every object on the UI
// thread and has to pick out those that belong to this window.
bool CToolHarborDlg::eventFilter(QObject* watched, QEvent* event) {
  if (busy_ && IsUserInput(event->type())) {
    // Shortcuts arrive at their QShortcut object, a child of the window.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
      widget = qobject_cast<QWidget*>(watched->parent());
    // Message boxes are windows of their own and pass, otherwise a question from the worker could
    // not be answered and both threads would wait for good. The popup menu is also its own window,
    // which is why it is named beside the window() test.
    if (widget != nullptr && widget != cancelButton_ &&
        (widget->window() == this || widget == windowMenu_)) {
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CToolHarborDlg::showStatus(const std::string& text) {
  // Runs on the UI thread; the worker's texts get here through queued calls in the order they were
  // posted.
  const QString shown = ToQt(text);
  statusLine_->setText(shown);
  emit statusShown(shown);
}

void CToolHarborDlg::showProgress(int percent) {
  progressBar_->setValue(percent);
}

void CToolHarborDlg::reportProgress(quint64 soFar, quint64 total, const QString& text) {
  showStatus(ProgressStatusText(soFar, total, text.toStdString()));
  showProgress(ProgressPercent(soFar, total));
}

void CToolHarborDlg::showBusy(bool busy) {
  // Cancel takes the place of the two buttons; their states stay as they
  // were and count again afterwards.
  downloadButton_->setVisible(!busy);
  executeButton_->setVisible(!busy);
  cancelButton_->setVisible(busy);
  // Hiding the focused button would send the focus elsewhere, and of this window's widgets only
  // Cancel still receives keys.
  if (busy && isVisible())
    cancelButton_->setFocus();
}

// Returns only when the work is done, so `work` may refer to the caller's local variables. It must
// not be entered again while busy, as a second call would clear the first one's cancel request;
// the handlers test busy_ before they get here.
void CToolHarborDlg::runBusy(const std::function<void(LauncherHost& host)>& work) {
  busy_ = true;
  // Reset before the worker starts, so that a Cancel meant for the previous job does not stop this
  // one.
  cancel_ = false;
  // Taken before showBusy moves the focus to Cancel. The QPointer turns null if the widget is
  // destroyed meanwhile.
  const QPointer<QWidget> focused = focusWidget();
  showBusy(true);
  qApp->installEventFilter(this);

  WorkerHost host(*this);
  QThread* worker = QThread::create([&work, &host] { work(host); });
  QEventLoop loop;
  // Connected before the start, so a very short job cannot end unnoticed: the signal comes from
  // the worker's thread, is queued, and ends the loop even if it was sent before loop.exec().
  connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  // The window keeps painting while the work runs; the event filter keeps
  // the user's input out of it, all but the Cancel button's.
  loop.exec();
  // The finished signal is sent shortly before the thread has really ended, and destroying a
  // QThread that still runs aborts the program.
  worker->wait();
  delete worker;
  // What the worker posted just before the end is shown before the
  // caller's closing texts, never after them.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

  qApp->removeEventFilter(this);
  showBusy(false);
  // Comes after showBusy(false), because the widget may be the Download button, and a hidden
  // button cannot take the focus.
  if (focused)
    focused->setFocus();
  busy_ = false;
  if (closeWhenIdle_) {
    closeWhenIdle_ = false;
    // Deferred by a zero timer, so that the caller, such as onDownload, completes its own view
    // update before the window closes.
    QTimer::singleShot(0, this, [this] { close(); });
  }
}

void CToolHarborDlg::showStop(const std::string& text) {
  platform::Messages().ShowMessage(this, text, MessageCaption(), platform::MessageIcon::Stop,
                                   platform::MessageButtons::Ok);
}

bool CToolHarborDlg::askYesNo(const std::string& question) {
  // Anything but an explicit Yes counts as no, including whatever a dismissed message may return.
  return platform::Messages().ShowMessage(
             this, question, MessageCaption(), platform::MessageIcon::Warning,
             platform::MessageButtons::YesNo) == platform::MessageAnswer::Yes;
}

void CToolHarborDlg::showWarning(const std::string& text) {
  platform::Messages().ShowMessage(this, text, MessageCaption(), platform::MessageIcon::Warning,
                                   platform::MessageButtons::Ok);
}

const ToolRecord* CToolHarborDlg::selectedTool() const {
  const int line = lineList_->currentIndex();
  const int tool = toolList_->currentRow();
  if (line < 0 || line >= catalog_.lineCount() || line != toolListLine_)
    return nullptr;
  if (tool < 0 || tool >= catalog_.toolCount(line))
    return nullptr;
  return &catalog_.tool(line, tool);
}

void CToolHarborDlg::onLineChanged() {
  if (busy_)
    return;
  const int line = lineList_->currentIndex();
  {
    // Without the blocker, clearing the list and selecting row 0 would each call onToolChanged,
    // which can start a picture download. One call after the block replaces them.
    const QSignalBlocker blocker(toolList_);
    toolList_->clear();
    toolListLine_ = line;
    if (line >= 0 && line < catalog_.lineCount()) {
      for (int j = 0; j < catalog_.toolCount(line); ++j) {
        toolList_->addItem(ToQt(catalog_.tool(line, j).name));
      }
      if (toolList_->count() > 0)
        toolList_->setCurrentRow(0);
    }
  }
  // Also called for an empty list: selectedTool() then returns null, and showTool clears the
  // versions, buttons and pictures.
  onToolChanged();
}

void CToolHarborDlg::onToolChanged() {
  if (busy_)
    return;
  showTool(true);
}

void CToolHarborDlg::showTool(bool toolChanged) {
  const ToolRecord* tool = selectedTool();
  // A missing or unusable tool leaves nothing to pick or start, so the view is emptied instead of
  // keeping what belonged to the tool before.
  if (tool == nullptr || !isUsable(*tool)) {
    {
      const QSignalBlocker blocker(versionList_);
      versionList_->clear();
    }
    downloadButton_->setEnabled(false);
    executeButton_->setEnabled(false);
    // Pictures of another tool would be misleading next to an empty list.
    descriptionArea_->clearPicture();
    imageArea_->clearPicture();
    return;
  }
  // The record stays valid: the catalogue is never reloaded.
  ensureToolFolders(options_.dataFolder, *tool);
  const std::vector<std::string> entries = versionListEntries(options_.dataFolder, *tool);
  {
    const QSignalBlocker blocker(versionList_);
    // Text and index are both read before clear() wipes them; keepSelection needs the two to find
    // the same entry again.
    const std::string previous = versionList_->currentText().toStdString();
    const int previousIndex = versionList_->currentIndex();
    versionList_->clear();
    for (const std::string& entry : entries)
      versionList_->addItem(ToQt(entry));
    versionList_->setCurrentIndex(toolChanged ? 0
                                              : keepSelection(entries, previous, previousIndex));
  }
  // Called by hand because the blocked version list raised no change. It precedes the picture
  // download, so the buttons already have the right state when runBusy shows them again.
  onVersionChanged();

  const PicturePaths paths = picturePaths(options_.dataFolder, *tool);
  // Only a change of tool may go to the network. A refresh follows each activation and would
  // otherwise repeat a failing download every time the user returns to the window.
  if (toolChanged)
    fetchPictures(*tool, paths);
  showPicture(descriptionArea_, paths.description, toolChanged);
  showPicture(imageArea_, paths.image, toolChanged);
}

void CToolHarborDlg::fetchPictures(const ToolRecord& tool, const PicturePaths& paths) {
  std::error_code ec;
  // One missing picture is enough to go on; fetchPictureFile then skips the one that is present.
  if (std::filesystem::exists(paths.description, ec) && std::filesystem::exists(paths.image, ec))
    return;
  // Copies: the record is not touched from the worker.
  const std::string description = tool.description;
  const std::string image = tool.image;
  // Both pictures share one busy period. A Cancel during the first leaves the flag set when the
  // second is asked for.
  runBusy([&](LauncherHost& host) {
    fetchPictureFile(host, description, paths.description);
    fetchPictureFile(host, image, paths.image);
  });
}

// With `reload` the file is read even over a picture on show, since that one may belong to the
// previous tool. Without it only an empty frame is filled.
void CToolHarborDlg::showPicture(CPictureFrame* frame, const std::filesystem::path& file,
                                 bool reload) {
  // A refresh takes a picture that has appeared on disk meanwhile, but never
  // downloads one.
  if (reload || frame->picture().isNull())
    frame->setPicture(loadPictureFile(ToQt(file.string())));
}

void CToolHarborDlg::onVersionChanged() {
  if (busy_)
    return;
  const ToolRecord* tool = selectedTool();
  ButtonStates states;
  // Index -1 means an empty version list; its current text would be empty too and name no version.
  if (tool != nullptr && versionList_->currentIndex() >= 0) {
    states =
        versionButtonStates(options_.dataFolder, *tool, versionList_->currentText().toStdString());
  }
  downloadButton_->setEnabled(states.download);
  executeButton_->setEnabled(states.execute);
}

void CToolHarborDlg::onDownload() {
  if (busy_)
    return;
  const ToolRecord* tool = selectedTool();
  if (tool == nullptr || versionList_->currentIndex() < 0)
    return;
  // Copied, like the entry text below, so that the worker uses neither the catalogue nor a widget.
  const ToolRecord record = *tool;
  const std::string entry = versionList_->currentText().toStdString();
  InstallSettings settings;
  settings.trustedKeys = options_.trustedKeys;
  settings.maxInstallBytes = options_.maxInstallBytes;
  InstallResult result;
  runBusy([&](LauncherHost& host) {
    result = installToolVersion(host, options_.dataFolder, record, entry, settings);
  });
  if (result.outcome == InstallOutcome::kInstalled) {
    // The list now names the version as installed, without "(New)", and
    // keeps it selected.
    showTool(false);
    // The install changes the entry's text, so keepSelection may not find it and fall back to row
    // 0. The search therefore goes by folder name, which versionFolderOf takes from the old text
    // and from each new one.
    std::vector<std::string> entries;
    for (int k = 0; k < versionList_->count(); ++k)
      entries.push_back(versionList_->itemText(k).toStdString());
    const int installed = entryOfFolder(entries, versionFolderOf(entry));
    // If the row differs, the change signal reaches onVersionChanged and sets the buttons for the
    // installed version.
    if (installed >= 0)
      versionList_->setCurrentIndex(installed);
  }
}

void CToolHarborDlg::onExecute() {
  if (busy_)
    return;
  const ToolRecord* tool = selectedTool();
  if (tool == nullptr || versionList_->currentIndex() < 0)
    return;
  const std::string entry = versionList_->currentText().toStdString();
  // Runs directly on the UI thread and not through runBusy, so the window has no busy state and no
  // Cancel during a launch.
  const LaunchResult result = launchTool(options_.dataFolder, *tool, entry, options_.trustedKeys);
  // A program whose publisher signature fails is not started; the user is
  // told why on the status line.
  if (result.outcome == LaunchOutcome::kRefused) {
    showStatus(std::string("Execute refused: ") + SignatureCheckText(result.check));
  } else if (result.outcome == LaunchOutcome::kStarted) {
    // A program can also be started without a valid signature; the status line then says so after
    // its name and version.
    const std::string started = "Started " + tool->name + " " + versionFolderOf(entry);
    showStatus(result.withoutSignature ? started + " without a valid publisher signature"
                                       : started);
  }
}

}  // namespace toolharbor::app
