/*
 * Connects a hex editing core to a Qt scroll area. Keys, mouse, wheel, focus and timer events are
 * translated and handed to core_, which holds the data, selection, caret and scroll position; the
 * core calls back through the host methods to measure, repaint, move the scroll bars and report
 * changes. Painting reads the core's state afresh and draws address, hex and character columns
 * into backBuffer_, which paintEvent copies to the viewport. The core is the authority on
 * scrolling, so the Qt bars are set from it and corrected after each user action. Keys run through
 * keyChain_, whose order matters.
 */
#include "CHexEditBase.h"

#include "Fonts.h"
#include "HexRowText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

namespace fq::hexedit {

namespace {

// Packs red into the low byte and blue into the third, so Rgb(180, 210, 190) is 0xBED2B4. ToQColor
// and ToColorRef use the same layout.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

// Qt's scroll bars take int while the core counts in 32-bit unsigned values; 3000000000 becomes
// INT_MAX instead of a negative position.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

Point ToPoint(const QPointF& p) {
  const QPoint q = p.toPoint();
  return Point{q.x(), q.y()};
}

// Actions without a counterpart, such as a jump to the minimum or maximum, become kOther and are
// left to the core to judge.
ScrollRequest ToScrollRequest(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollRequest::kLineBack;
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollRequest::kLineForward;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollRequest::kPageBack;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollRequest::kPageForward;
    case QAbstractSlider::SliderMove:
      return ScrollRequest::kThumbTrack;
    default:
      return ScrollRequest::kOther;
  }
}

}  // namespace

// One link of the key chain: handles what it knows and returns true, or
// returns false to pass the key on.
class CHexEditBase::KeyController {
 public:
  virtual ~KeyController() = default;
  virtual bool HandleKey(CHexEditBase& edit, QKeyEvent* event) = 0;
};

// The Ctrl shortcuts and F3, consumed before any other key handling and
// claimed before the window's own shortcuts see them.
class CHexEditBase::ShortcutController : public KeyController {
 public:
  // Used both to claim a key in event() and to handle it in HandleKey, so the two can't disagree
  // about what a shortcut is.
  static bool IsShortcut(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = Modifiers(event);
    if (event->key() == Qt::Key_F3) {
      // F3 is taken alone or with Shift; with Ctrl or Alt it is passed on.
      return (mods & ~Qt::ShiftModifier) == 0;
    }
    // Shift does not matter to the Ctrl shortcuts.
    if ((mods & ~Qt::ShiftModifier) != Qt::ControlModifier) {
      return false;
    }
    for (const int key :
         {Qt::Key_A, Qt::Key_C, Qt::Key_V, Qt::Key_Z, Qt::Key_Y, Qt::Key_G, Qt::Key_F}) {
      if (event->key() == key) {
        return true;
      }
    }
    return false;
  }
  bool HandleKey(CHexEditBase& edit, QKeyEvent* event) override {
    if (!IsShortcut(event)) {
      return false;
    }
    switch (event->key()) {
      case Qt::Key_F3:
        // Plain F3 searches forward, Shift+F3 backward.
        edit.FindAgain(Modifiers(event) == 0);
        break;
      case Qt::Key_A:
        edit.SelectWhole();
        break;
      case Qt::Key_C:
        edit.CopyToClipboard();
        break;
      case Qt::Key_V:
        edit.PasteFromClipboard();
        break;
      case Qt::Key_Z:
        edit.Undo();
        break;
      case Qt::Key_Y:
        edit.Redo();
        break;
      case Qt::Key_G:
        emit edit.goToRequested();
        break;
      // IsShortcut has let through only the listed keys, so what is left here is F. A key added to
      // that list needs its own case, or it would open the search.
      default:
        emit edit.findRequested();
        break;
    }
    return true;
  }

 private:
  // Drops other flags such as the keypad modifier, which would otherwise make the exact
  // comparisons fail.
  static Qt::KeyboardModifiers Modifiers(const QKeyEvent* event) {
    return event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  }
};

// Caret keys. Every key passes through here first so that holding Shift
// drops the selection anchor at the caret, as a key press does in the core.
class CHexEditBase::NavigationController : public KeyController {
 public:
  bool HandleKey(CHexEditBase& edit, QKeyEvent* event) override {
    struct Binding {
      int key;
      NavKey nav;
    };
    static constexpr Binding kBindings[] = {
        {Qt::Key_PageUp, NavKey::kPageUp}, {Qt::Key_PageDown, NavKey::kPageDown},
        {Qt::Key_Up, NavKey::kUp},         {Qt::Key_Down, NavKey::kDown},
        {Qt::Key_End, NavKey::kEnd},       {Qt::Key_Home, NavKey::kHome},
        {Qt::Key_Left, NavKey::kLeft},     {Qt::Key_Right, NavKey::kRight},
    };
    NavKey nav = NavKey::kOther;
    for (const Binding& b : kBindings) {
      if (b.key == event->key()) {
        nav = b.nav;
      }
    }
    // The core is told of unbound keys too, as kOther, because the Shift state matters to it even
    // then. The false returned for those keys lets the focus and digit links still see them.
    edit.core_.KeyDown(nav, (event->modifiers() & Qt::ShiftModifier) != 0);
    return nav != NavKey::kOther;
  }
};

// Tab and Shift+Tab move the focus along the parent's tab order.
class CHexEditBase::FocusController : public KeyController {
 public:
  bool HandleKey(CHexEditBase& edit, QKeyEvent* event) override {
    // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift held, so both forms go
    // backward.
    if (event->key() == Qt::Key_Backtab ||
        (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier) != 0)) {
      edit.focusNextPrevChild(false);
      return true;
    }
    if (event->key() == Qt::Key_Tab) {
      edit.focusNextPrevChild(true);
      return true;
    }
    return false;
  }
};

// Hex digits overwrite the nibble under the caret; Backspace is not a digit
// and does nothing.
class CHexEditBase::DigitController : public KeyController {
 public:
  bool HandleKey(CHexEditBase& edit, QKeyEvent* event) override {
    const QString text = event->text();
    // Keys such as a bare modifier carry no text, and character code 8 is Backspace.
    if (text.isEmpty() || text.at(0).unicode() == 8) {
      return false;
    }
    return edit.core_.TypeHexDigit(text.at(0).unicode(),
                                   (event->modifiers() & Qt::ShiftModifier) != 0);
  }
};

// Qt's naming scheme for a native Windows clipboard format, with the format's name as the value.
// Copy, paste and the availability check all build the name here, so they agree on it.
QString CHexEditBase::BinaryDataMimeType() {
  return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"")
      .arg(QLatin1String(kBinaryDataFormat));
}

QColor CHexEditBase::ToQColor(uint32_t colorRef) {
  return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                static_cast<int>((colorRef >> 16) & 0xFF));
}

uint32_t CHexEditBase::ToColorRef(const QColor& color) {
  return Rgb(static_cast<uint32_t>(color.red()), static_cast<uint32_t>(color.green()),
             static_cast<uint32_t>(color.blue()));
}

CHexEditBase::CHexEditBase(QWidget* parent)
    : QAbstractScrollArea(parent),
      core_(this),
      addressText_(Rgb(255, 0, 0)),
      addressBack_(Rgb(90, 0, 0)),
      hexText_(Rgb(0, 0, 255)),
      hexBack_(Rgb(180, 210, 190)),
      charText_(Rgb(0, 255, 0)),
      charBack_(Rgb(0, 20, 0)),
      back_(Rgb(210, 210, 210)),
      copyText_(QStringLiteral("Copy")),
      pasteText_(QStringLiteral("Paste")),
      copyCArrayText_(QStringLiteral("Copy as C Array")),
      copyHexTextText_(QStringLiteral("Copy as Hex Text")) {
  // The selection colours are taken once from the application palette; a later palette change does
  // not reach them.
  const QPalette palette = QApplication::palette();
  selectionTextUnfocused_ = palette.color(QPalette::Active, QPalette::WindowText);
  selectionFillUnfocused_ = palette.color(QPalette::Active, QPalette::Button);
  selectionTextFocused_ = palette.color(QPalette::Active, QPalette::HighlightedText);
  selectionFillFocused_ = palette.color(QPalette::Active, QPalette::Highlight);

  setFocusPolicy(Qt::StrongFocus);
  // Both bars start hidden; SyncScrollBars shows them once the core reports that they are needed.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The paint code covers the whole viewport from the back buffer, so Qt is told not to erase it
  // first, which would flicker.
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setCursor(Qt::IBeamCursor);
  AdoptFont(platform::FixedPitchFont());

  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          &CHexEditBase::OnVerticalAction);
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          &CHexEditBase::OnHorizontalAction);

  // The first link that returns true ends the chain. Shortcuts come first so that Ctrl+C is never
  // tried as the hex digit C, and navigation comes before focus and digits so that it sees every
  // key that is not a shortcut.
  keyChain_.push_back(std::make_unique<ShortcutController>());
  keyChain_.push_back(std::make_unique<NavigationController>());
  keyChain_.push_back(std::make_unique<FocusController>());
  keyChain_.push_back(std::make_unique<DigitController>());
}

CHexEditBase::~CHexEditBase() {
  // The core is a member and outlives this body, so it is detached first and can't call back into
  // a widget that is being torn down.
  core_.SetHost(nullptr);
}

void CHexEditBase::ShowAddressColumn(bool show) {
  core_.ShowAddressColumn(show);
}

void CHexEditBase::SetAddressDigits(uint32_t digits) {
  core_.SetAddressDigits(digits);
}

void CHexEditBase::ShowCharColumn(bool show) {
  core_.ShowCharColumn(show);
}

void CHexEditBase::SetRowLength(uint32_t bytes) {
  core_.SetRowLength(bytes);
}

// Colours are packed as in Rgb, red lowest. They belong to the widget alone, so a repaint is
// enough and the layout stays valid.
void CHexEditBase::SetAddressColors(uint32_t text, uint32_t back) {
  addressText_ = text;
  addressBack_ = back;
  Repaint();
}

void CHexEditBase::SetHexColors(uint32_t text, uint32_t back) {
  hexText_ = text;
  hexBack_ = back;
  Repaint();
}

void CHexEditBase::SetCharColors(uint32_t text, uint32_t back) {
  charText_ = text;
  charBack_ = back;
  Repaint();
}

void CHexEditBase::SetBackColor(uint32_t back) {
  back_ = back;
  Repaint();
}

void CHexEditBase::SetEditLock(bool locked, bool redraw) {
  core_.SetEditLock(locked);
  if (redraw) {
    Repaint();
  }
}

void CHexEditBase::AssignData(const uint8_t* source, uint32_t length) {
  // A new buffer is reported even when the caret lands where it was, so that
  // a cleared buffer does not leave the old position shown.
  reportedCaret_ = reportedSelected_ = 0xFFFFFFFFu;
  core_.AssignData(source, length);
}

// Keeps two fonts: font_ for measuring and paintFont_ for drawing. The layout places characters on
// whole-pixel cells, while the font's true advance may be fractional. With a cell of 8 and an
// advance of 7.8, the drawn font gets 0.2 pixels of extra spacing; without it a line of 47
// characters would end more than 9 pixels short of its cells and the selection would miss the
// digits.
void CHexEditBase::AdoptFont(const QFont& font) {
  font_ = font;
  paintFont_ = font;
  const qreal cell = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
  const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
  if (advance != cell) {
    paintFont_.setLetterSpacing(QFont::AbsoluteSpacing, cell - advance);
  }
}

// A font that is not fixed pitch is refused and the current one stays, since every column position
// is a multiple of one character width. The layout is marked dirty in either case.
bool CHexEditBase::SetHexFont(const QFont& font, bool redraw) {
  const bool accepted = platform::IsFixedPitch(font);
  if (accepted) {
    AdoptFont(font);
  }
  core_.MarkLayoutDirty();
  if (redraw) {
    Repaint();
  }
  return accepted;
}

void CHexEditBase::changeEvent(QEvent* event) {
  // A font pushed down by the parent counts as a set-font request.
  if (event->type() == QEvent::FontChange) {
    // The result is ignored, so a proportional font from the parent leaves the present one in use.
    // AdoptFont doesn't set the widget's own font, so this does not trigger another font change.
    SetHexFont(font(), true);
  }
  QAbstractScrollArea::changeEvent(event);
}

bool CHexEditBase::ClipboardHasBinaryData() const {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  return mime != nullptr && mime->hasFormat(BinaryDataMimeType());
}

// Offers the selection in two forms at once: the binary block that PasteFromClipboard reads back,
// and plain text for other programs. Nothing on the clipboard is touched until the payload is
// complete.
void CHexEditBase::CopyToClipboard() {
  ClipboardPayload payload;
  try {
    if (!core_.CopySelection(&payload)) {
      return;
    }
  } catch (const std::bad_alloc&) {
    // A selection too large to copy leaves the clipboard as it was.
    return;
  }
  auto* mime = new QMimeData;
  mime->setData(BinaryDataMimeType(),
                QByteArray(reinterpret_cast<const char*>(payload.block.data()),
                           static_cast<qsizetype>(payload.block.size())));
  mime->setText(
      QString::fromLatin1(payload.text.data(), static_cast<qsizetype>(payload.text.size())));
  // The clipboard takes ownership of the mime object, so it must not be deleted here.
  QApplication::clipboard()->setMimeData(mime);
}

// Puts text alone on the clipboard, so the control's own Paste has no binary block to use
// afterwards.
void CHexEditBase::CopyToClipboardAs(CopyFormat format) {
  std::string text;
  try {
    if (!core_.CopySelectionAs(format, &text)) {
      return;
    }
  } catch (const std::bad_alloc&) {
    // As with a plain copy, running out of memory leaves the clipboard unchanged.
    return;
  }
  QApplication::clipboard()->setText(
      QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void CHexEditBase::SetCopyAsTexts(const QString& cArray, const QString& hexText) {
  copyCArrayText_ = cArray;
  copyHexTextText_ = hexText;
}

bool CHexEditBase::Undo() {
  return core_.Undo();
}

bool CHexEditBase::Redo() {
  return core_.Redo();
}

bool CHexEditBase::GoTo(uint32_t offset) {
  return core_.GoTo(offset);
}

FindHit CHexEditBase::Find(const std::vector<uint8_t>& pattern, bool forward) {
  return core_.Find(pattern, forward);
}

void CHexEditBase::FindAgain(bool forward) {
  // With nothing searched for yet, F3 acts like Ctrl+F and asks for a pattern.
  if (core_.findPattern().empty()) {
    emit findRequested();
    return;
  }
  const FindHit hit = core_.FindAgain(forward);
  emit findAgainDone(hit.found, hit.wrapped);
}

void CHexEditBase::ReportPosition() {
  // Both ends of a selection are inclusive, hence the added one: 0x10 to 0x1F counts as 16 bytes.
  // No selection, or an end before the start, counts as 0.
  const HexSelection& selection = core_.selection();
  const quint32 selected = selection.Exists() && selection.end() >= selection.start()
                               ? selection.end() - selection.start() + 1
                               : 0;
  const quint32 caret = core_.caretOffset();
  if (caret == reportedCaret_ && selected == reportedSelected_) {
    return;
  }
  // Remembered before the signal goes out, so a slot that causes another repaint finds nothing new
  // to report and the calls don't loop.
  reportedCaret_ = caret;
  reportedSelected_ = selected;
  emit positionChanged(caret, selected);
}

void CHexEditBase::PasteFromClipboard() {
  // The menu disables Paste in some of these cases, but Ctrl+V and ExecuteCommand come here
  // directly. The last test also guarantees that the mime data read below is not null.
  if (core_.editLock() || core_.data() == nullptr || !ClipboardHasBinaryData()) {
    return;
  }
  const QByteArray block = QApplication::clipboard()->mimeData()->data(BinaryDataMimeType());
  core_.Paste(reinterpret_cast<const uint8_t*>(block.constData()),
              static_cast<size_t>(block.size()));
}

void CHexEditBase::SelectWhole() {
  core_.SelectWhole();
}

// True means that the command is known, not that it changed anything; the results of Undo and Redo
// are dropped. An unknown number gives false.
bool CHexEditBase::ExecuteCommand(int command) {
  switch (command) {
    case kCommandCopy:
      CopyToClipboard();
      return true;
    case kCommandPaste:
      PasteFromClipboard();
      return true;
    case kCommandSelectAll:
      SelectWhole();
      return true;
    case kCommandUndo:
      Undo();
      return true;
    case kCommandRedo:
      Redo();
      return true;
    case kCommandCopyCArray:
      CopyToClipboardAs(CopyFormat::kCArray);
      return true;
    case kCommandCopyHexText:
      CopyToClipboardAs(CopyFormat::kHexText);
      return true;
    default:
      return false;
  }
}

// Uses font_, whose whole-pixel advance defines the character cell that paintFont_ is spaced to
// match. Sizes are in logical pixels.
ViewMetrics CHexEditBase::Measure() {
  const QFontMetrics metrics(font_);
  return ViewMetrics{metrics.horizontalAdvance(QLatin1Char('0')), metrics.height(),
                     viewport()->width(), viewport()->height()};
}

void CHexEditBase::Repaint() {
  viewport()->update();
  // Every selection change repaints, so this is where its length is seen.
  ReportPosition();
}

// Merges requests: however many arrive before the event loop runs, the bars are synchronised once.
// Deferring matters because showing or hiding a bar can resize the viewport, which leads back into
// the core through resizeEvent.
void CHexEditBase::PostScrollSync() {
  if (syncPosted_) {
    return;
  }
  syncPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the work, so a request made during the synchronisation posts a new round
        // and is not lost. Qt drops the queued call if the widget is destroyed first.
        syncPosted_ = false;
        SyncScrollBars();
      },
      Qt::QueuedConnection);
}

void CHexEditBase::SetVerticalBarPosition(uint32_t topRow) {
  // setValue does not raise actionTriggered, so a position coming from the core is not sent back
  // to it as a user action.
  verticalScrollBar()->setValue(ClampToInt(topRow));
}

void CHexEditBase::SetHorizontalBarPosition(uint32_t offset) {
  horizontalScrollBar()->setValue(ClampToInt(offset));
}

void CHexEditBase::NotifyChanged() {
  emit changed();
  emit editChanged(controlId_);
}

void CHexEditBase::StartAutoScrollTimer() {
  // Fires every 5 milliseconds; each tick reaches the core through timerEvent until
  // StopAutoScrollTimer.
  autoScrollTimer_.start(5, this);
}

void CHexEditBase::StopAutoScrollTimer() {
  autoScrollTimer_.stop();
}

void CHexEditBase::CaretChanged() {
  // The caret is part of the painted image, so showing, hiding or moving it takes a repaint. The
  // position report is left to CaretOffsetSet.
  viewport()->update();
}

void CHexEditBase::CaretOffsetSet() {
  ReportPosition();
}

void CHexEditBase::SyncScrollBars() {
  // The platform's bar spans min..max with `page` positions in view; a Qt bar
  // counts only the positions the top edge can take.
  const ScrollBarState v = core_.VerticalBar();
  QScrollBar* vbar = verticalScrollBar();
  if (!v.visible) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    vbar->setEnabled(true);
    // With max 99 and a page of 20 the top can run from 0 to 80, where rows 80 to 99 fill the
    // view. The range must be set before the value, because Qt clamps the value to the range in
    // force.
    vbar->setRange(0, ClampToInt(v.max - v.page + 1));
    vbar->setPageStep(ClampToInt(v.page));
    vbar->setSingleStep(1);
    vbar->setValue(ClampToInt(v.position));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  const ScrollBarState h = core_.HorizontalBar();
  QScrollBar* hbar = horizontalScrollBar();
  if (!h.visible) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    hbar->setEnabled(true);
    hbar->setRange(0, ClampToInt(h.max - h.page + 1));
    hbar->setPageStep(ClampToInt(h.page));
    // One sideways step is one character, but at least 1 pixel in case the character width is
    // still zero.
    hbar->setSingleStep(std::max(1, core_.layout().charWidth));
    hbar->setValue(ClampToInt(h.position));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
}

void CHexEditBase::OnVerticalAction(int action) {
  QScrollBar* bar = verticalScrollBar();
  // Qt raises this signal after moving the slider position but before committing the value, so the
  // position is what the user asked for, and correcting it below decides where the bar settles.
  core_.ScrollVertical(ToScrollRequest(action), bar->sliderPosition());
  // The bar has already moved itself; it follows the core, also when the
  // core ignored the request.
  bar->setSliderPosition(ClampToInt(core_.topRow()));
}

void CHexEditBase::OnHorizontalAction(int action) {
  QScrollBar* bar = horizontalScrollBar();
  core_.ScrollHorizontal(ToScrollRequest(action), bar->sliderPosition());
  bar->setSliderPosition(ClampToInt(core_.horizontalOffset()));
}

void CHexEditBase::scrollContentsBy(int, int) {
  // Scrolling is a full repaint from the core's position; never a pixel shift.
}

bool CHexEditBase::event(QEvent* event) {
  // Accepting the override makes Qt deliver the key as an ordinary key press instead of firing a
  // window shortcut bound to the same keys.
  if (event->type() == QEvent::ShortcutOverride &&
      ShortcutController::IsShortcut(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // QWidget would use Tab to move the focus before keyPressEvent saw it. Sending it there
    // directly lets it pass through the key chain like other keys.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void CHexEditBase::keyPressEvent(QKeyEvent* event) {
  // The control wants every key; keys it has no use for end here too.
  event->accept();
  for (const auto& controller : keyChain_) {
    if (controller->HandleKey(*this, event)) {
      return;
    }
  }
}

void CHexEditBase::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The core takes in the new size first, because the bar ranges set next are computed from it.
  core_.Resized();
  SyncScrollBars();
}

void CHexEditBase::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  core_.SetFocused(true);
}

void CHexEditBase::focusOutEvent(QFocusEvent* event) {
  core_.SetFocused(false);
  QAbstractScrollArea::focusOutEvent(event);
}

void CHexEditBase::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // The system's drag threshold is given for both directions.
  const int drag = QApplication::startDragDistance();
  core_.MousePress(ToPoint(event->position()), drag, drag);
}

void CHexEditBase::mouseMoveEvent(QMouseEvent* event) {
  core_.MouseMove(ToPoint(event->position()), (event->buttons() & Qt::LeftButton) != 0);
}

void CHexEditBase::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  core_.MouseRelease();
}

void CHexEditBase::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  setFocus(Qt::MouseFocusReason);
  core_.DoubleClick(ToPoint(event->position()));
}

void CHexEditBase::wheelEvent(QWheelEvent* event) {
  // Only vertical movement counts, in Qt's units of 120 for a usual wheel notch. Accepting the
  // event keeps a surrounding scroll area from moving as well.
  core_.Wheel(event->angleDelta().y());
  event->accept();
}

void CHexEditBase::timerEvent(QTimerEvent* event) {
  // Other timers on this widget belong to the base class and must still reach it.
  if (event->timerId() == autoScrollTimer_.timerId()) {
    core_.AutoScrollTick();
    return;
  }
  QAbstractScrollArea::timerEvent(event);
}

// Opened by mouse, the menu appears at the pointer and the core is told the clicked point; opened
// by keyboard, it appears at the viewport's top left and the core is not involved. Each entry
// carries its command number as data, and ExecuteCommand runs the chosen one.
void CHexEditBase::contextMenuEvent(QContextMenuEvent* event) {
  const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
  QPoint globalPos;
  if (fromKeyboard) {
    globalPos = viewport()->mapToGlobal(QPoint(kTextInset, kTextInset));
  } else {
    globalPos = event->globalPos();
    // Runs before the entries are built, because their enabled state is read from the selection as
    // the core leaves it.
    core_.PrepareContextMenu(ToPoint(viewport()->mapFromGlobal(globalPos)), false);
  }

  QMenu menu(this);
  QAction* copy = menu.addAction(copyText_);
  copy->setData(kCommandCopy);
  copy->setEnabled(core_.selection().Exists());
  QAction* paste = menu.addAction(pasteText_);
  paste->setData(kCommandPaste);
  paste->setEnabled(ClipboardHasBinaryData() && !core_.editLock());
  QAction* copyCArray = menu.addAction(copyCArrayText_);
  copyCArray->setData(kCommandCopyCArray);
  copyCArray->setEnabled(core_.selection().Exists());
  QAction* copyHexText = menu.addAction(copyHexTextText_);
  copyHexText->setData(kCommandCopyHexText);
  copyHexText->setEnabled(core_.selection().Exists());
  // Entries added here are run the same way, so they need a command number in their data.
  OnBuildContextMenu(&menu);

  QAction* chosen = ExecContextMenu(&menu, globalPos);
  // Null means that the menu was dismissed. The menu owns its actions, so the choice is used while
  // the menu still exists.
  if (chosen != nullptr) {
    ExecuteCommand(chosen->data().toInt());
  }
  event->accept();
}

void CHexEditBase::OnBuildContextMenu(QMenu*) {}

QAction* CHexEditBase::ExecContextMenu(QMenu* menu, const QPoint& globalPos) {
  return menu->exec(globalPos);
}

void CHexEditBase::paintEvent(QPaintEvent*) {
  const QImage& image = PaintOffscreen();
  if (image.isNull()) {
    return;
  }
  QPainter painter(viewport());
  painter.drawImage(0, 0, image);
}

// Draws the complete view into backBuffer_, which is kept between calls and replaced only when the
// pixel size changes. An 800 by 600 viewport at a ratio of 1.5 gets a 1200 by 900 image.
const QImage& CHexEditBase::PaintOffscreen() {
  const QSize size = viewport()->size();
  const qreal ratio = viewport()->devicePixelRatioF();
  const QSize pixels = size * ratio;
  if (backBuffer_.size() != pixels) {
    backBuffer_ = pixels.isEmpty() ? QImage() : QImage(pixels, QImage::Format_RGB32);
  }
  // Done before the empty check, so the layout is brought up to date even when there is nothing to
  // draw on.
  core_.EnsureLayout();
  if (backBuffer_.isNull()) {
    return backBuffer_;
  }
  // Lets the painter work in logical pixels, the same units as the layout, while the image holds
  // device pixels.
  backBuffer_.setDevicePixelRatio(ratio);
  const Layout& l = core_.layout();

  QPainter painter(&backBuffer_);
  painter.setFont(paintFont_);
  painter.fillRect(QRect(QPoint(0, 0), size), ToQColor(back_));
  painter.setClipRect(QRect(l.text.left - 2, l.text.top, l.text.Width() + 4, l.text.Height()));

  const uint32_t length = core_.length();
  if (core_.data() != nullptr && length != 0) {
    const uint64_t r = l.bytesPerRow;
    const uint64_t firstRow = core_.topRow();
    // Takes in one row beyond the fully visible ones, for a row cut off at the bottom, and stops
    // at the last byte. With 16 bytes a row, top row 2, 10 visible rows and 100 bytes, it is
    // min(192, 99) = 99, so row 6 is the last. The 64-bit arithmetic keeps the product from
    // overflowing.
    const uint64_t lastOffset =
        std::min<uint64_t>((firstRow + l.visibleRows) * r, uint64_t{length} - 1);
    const auto lastRow = static_cast<uint32_t>(lastOffset / r);
    // Fails when the top row lies beyond the data, and then no column is drawn.
    if (lastRow >= firstRow) {
      if (core_.settings().showAddress) {
        PaintAddressColumn(painter, static_cast<uint32_t>(firstRow), lastRow);
      }
      PaintHexColumn(painter, static_cast<uint32_t>(firstRow), lastRow);
      if (core_.settings().showChars) {
        PaintCharColumn(painter, static_cast<uint32_t>(firstRow), lastRow);
      }
    }
  }

  const CaretGeometry& caret = core_.caret();
  if (caret.shown && core_.focused()) {
    // Drawn last and without the clip. Difference with white inverts what lies beneath, so the
    // caret shows up on both light and dark columns and the digit under it stays readable.
    painter.setClipping(false);
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(QRect(caret.x, caret.y, caret.width, caret.height), Qt::white);
  }
  return backBuffer_;
}

void CHexEditBase::PaintAddressColumn(QPainter& painter, uint32_t firstRow, uint32_t lastRow) {
  const Layout& l = core_.layout();
  const int x = l.text.left - static_cast<int>(core_.horizontalOffset());
  const QColor back = ToQColor(addressBack_);
  // The fill stops 5 pixels short of the column's width, leaving a strip of the general background
  // before the hex column.
  painter.fillRect(QRect(x, l.text.top, l.addressWidth - 5, l.text.Height()), back);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(back);
  painter.setPen(ToQColor(addressText_));
  const int ascent = QFontMetrics(paintFont_).ascent();
  AddressText text;
  for (uint32_t row = firstRow; row <= lastRow; ++row) {
    // The product fits in 32 bits, because lastRow comes from an offset inside the data.
    const size_t n = FormatAddress(row * l.bytesPerRow, core_.settings().addressDigits, text);
    const int y = l.text.top + static_cast<int>(row - firstRow) * l.lineHeight;
    // drawText takes the baseline, so the ascent is added to the top of the row.
    painter.drawText(QPoint(x, y + ascent),
                     QString::fromLatin1(text.data(), static_cast<qsizetype>(n)));
  }
}

void CHexEditBase::PaintHexColumn(QPainter& painter, uint32_t firstRow, uint32_t lastRow) {
  const Layout& l = core_.layout();
  const int x = l.text.left + l.addressWidth - static_cast<int>(core_.horizontalOffset());
  const int w = l.charWidth;
  const int r = static_cast<int>(l.bytesPerRow);
  // Each byte takes two digits and a separator, with none after the last: 16 bytes need 47 cells.
  painter.fillRect(QRect(x, l.text.top, (3 * r - 1) * w, l.text.Height()), ToQColor(hexBack_));
  // Glyphs are drawn without a background box, so the selection fill laid down below stays visible
  // behind its text.
  painter.setBackgroundMode(Qt::TransparentMode);
  const QColor textColor = ToQColor(hexText_);
  const bool focused = core_.focused();
  const QColor selFill = focused ? selectionFillFocused_ : selectionFillUnfocused_;
  const QColor selText = focused ? selectionTextFocused_ : selectionTextUnfocused_;
  const HexSelection& selection = core_.selection();
  const int ascent = QFontMetrics(paintFont_).ascent();
  const uint8_t* data = core_.data();
  const uint32_t length = core_.length();
  HexRowText text;
  for (uint32_t row = firstRow; row <= lastRow; ++row) {
    const uint32_t start = row * l.bytesPerRow;
    // The last row may be short: 100 bytes in rows of 16 leave 4 for row 6. The subtraction can't
    // wrap, since every drawn row starts inside the data.
    const uint32_t count = std::min(l.bytesPerRow, length - start);
    const size_t n = FormatHexRow(data + start, count, text);
    const QString line = QString::fromLatin1(text.data(), static_cast<qsizetype>(n));
    const int y = l.text.top + static_cast<int>(row - firstRow) * l.lineHeight;
    painter.setPen(textColor);
    painter.drawText(QPoint(x, y + ascent), line);

    size_t b = 0;
    size_t e = 0;
    // The selected part is painted over the finished line: a fill hides the first glyphs, then the
    // same characters are drawn again in the selection colour. The span counts characters in the
    // line, with e one past the end.
    if (selection.Exists() &&
        SelectedHexSpan(start, count, selection.start(), selection.end(), &b, &e)) {
      const int bx = x + static_cast<int>(b) * w;
      painter.fillRect(QRect(bx, y + 1, static_cast<int>(e - b) * w + 1, l.lineHeight - 1),
                       selFill);
      painter.setPen(selText);
      painter.drawText(QPoint(bx, y + ascent),
                       line.mid(static_cast<qsizetype>(b), static_cast<qsizetype>(e - b)));
    }
  }
}

// Works like the address column, placed after the address and hex widths. The selection is not
// marked here; it shows only in the hex column.
void CHexEditBase::PaintCharColumn(QPainter& painter, uint32_t firstRow, uint32_t lastRow) {
  const Layout& l = core_.layout();
  const int x =
      l.text.left + l.addressWidth + l.hexWidth - static_cast<int>(core_.horizontalOffset());
  const QColor back = ToQColor(charBack_);
  painter.fillRect(QRect(x, l.text.top, l.charColumnWidth, l.text.Height()), back);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(back);
  painter.setPen(ToQColor(charText_));
  const int ascent = QFontMetrics(paintFont_).ascent();
  const uint8_t* data = core_.data();
  const uint32_t length = core_.length();
  CharRowText text;
  for (uint32_t row = firstRow; row <= lastRow; ++row) {
    const uint32_t start = row * l.bytesPerRow;
    const uint32_t count = std::min(l.bytesPerRow, length - start);
    const size_t n = FormatCharRow(data + start, count, text);
    const int y = l.text.top + static_cast<int>(row - firstRow) * l.lineHeight;
    painter.drawText(QPoint(x, y + ascent),
                     QString::fromLatin1(text.data(), static_cast<qsizetype>(n)));
  }
}

}  // namespace fq::hexedit
