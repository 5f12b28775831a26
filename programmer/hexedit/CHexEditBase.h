#pragma once

#include "HexEditCore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace fq::hexedit {

// The hex viewer/editor control: address, hex and character columns over a
// byte buffer it owns a copy of. The widget only turns Qt events into calls
// on HexEditCore and the core's state into pixels; every paint draws
// the whole view into an off-screen image and copies it in one transfer, and
// formats only the rows in view, so its cost does not depend on the buffer
// size. Colours are given as 0x00BBGGRR values.
class CHexEditBase : public QAbstractScrollArea, private HexEditHost {
  Q_OBJECT

 public:
  static constexpr int kCommandCopy = 57634;
  static constexpr int kCommandPaste = 57637;
  static constexpr int kCommandSelectAll = 57642;
  static constexpr int kCommandUndo = 57643;
  static constexpr int kCommandRedo = 57644;
  static constexpr int kCommandCopyCArray = 1300;
  static constexpr int kCommandCopyHexText = 1301;

  // MIME type under which Qt on Windows exchanges the registered clipboard
  // format "BinaryData"; other platforms use it as a private type.
  static QString BinaryDataMimeType();
  static QColor ToQColor(uint32_t colorRef);
  static uint32_t ToColorRef(const QColor& color);

  explicit CHexEditBase(QWidget* parent = nullptr);
  ~CHexEditBase() override;

  // Id passed with editChanged(); the owner's id for this control.
  void SetControlId(int id) { controlId_ = id; }
  int controlId() const { return controlId_; }

  void ShowAddressColumn(bool show);
  void SetAddressDigits(uint32_t digits);
  void ShowCharColumn(bool show);
  void SetRowLength(uint32_t bytes);

  void SetAddressColors(uint32_t text, uint32_t back);
  void SetHexColors(uint32_t text, uint32_t back);
  void SetCharColors(uint32_t text, uint32_t back);
  void SetBackColor(uint32_t back);

  virtual void SetEditLock(bool locked, bool redraw);
  bool editLock() const { return core_.editLock(); }

  // Always copies; null clears. The owner reads the bytes back through
  // data() and dataLength().
  void AssignData(const uint8_t* source, uint32_t length);
  const uint8_t* data() const { return core_.data(); }
  uint32_t dataLength() const { return core_.length(); }

  // Accepts only fixed-pitch fonts, by the font's own word or by equal
  // advances (platform::IsFixedPitch); true when the font was taken. The
  // default is platform::FixedPitchFont().
  bool SetHexFont(const QFont& font, bool redraw);
  const QFont& hexFont() const { return font_; }

  void CopyToClipboard();
  // The selection as plain text only; nothing without a selection.
  void CopyToClipboardAs(CopyFormat format);
  void PasteFromClipboard();
  void SelectWhole();
  bool Undo();
  bool Redo();
  bool GoTo(uint32_t offset);
  FindHit Find(const std::vector<uint8_t>& pattern, bool forward);
  // The standard Copy, Paste, Select All, Undo and Redo command ids and the
  // two text copies; false for others.
  bool ExecuteCommand(int command);

  // Captions of the two text copies in the context menu; English until the
  // owner sets its own.
  void SetCopyAsTexts(const QString& cArray, const QString& hexText);

  const HexEditCore& core() const { return core_; }
  CaretGeometry caretGeometry() const { return core_.caret(); }

 signals:
  // After every edit: a typed digit, or a Paste that wrote at least one byte.
  void changed();
  void editChanged(int controlId);
  // Ctrl+G and Ctrl+F, for the owner's dialogs; F3 without a pattern asks
  // for the find dialog too.
  void goToRequested();
  void findRequested();
  // After F3 or Shift+F3 searched with the last pattern.
  void findAgainDone(bool found, bool wrapped);
  // The caret moved or the selection changed; `selected` is 0 without a
  // selection.
  void positionChanged(quint32 caret, quint32 selected);

 protected:
  // Called with the context menu ("Copy", "Paste") before it is shown.
  virtual void OnBuildContextMenu(QMenu* menu);
  // Shows the menu and returns the chosen action (null when none).
  virtual QAction* ExecContextMenu(QMenu* menu, const QPoint& globalPos);

  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  class KeyController;
  class ShortcutController;
  class NavigationController;
  class FocusController;
  class DigitController;

  ViewMetrics Measure() override;
  void Repaint() override;
  void PostScrollSync() override;
  void SetVerticalBarPosition(uint32_t topRow) override;
  void SetHorizontalBarPosition(uint32_t offset) override;
  void NotifyChanged() override;
  void StartAutoScrollTimer() override;
  void StopAutoScrollTimer() override;
  void CaretChanged() override;
  void CaretOffsetSet() override;

  void AdoptFont(const QFont& font);
  void SyncScrollBars();
  void OnVerticalAction(int action);
  void OnHorizontalAction(int action);
  const QImage& PaintOffscreen();
  void PaintAddressColumn(QPainter& painter, uint32_t firstRow, uint32_t lastRow);
  void PaintHexColumn(QPainter& painter, uint32_t firstRow, uint32_t lastRow);
  void PaintCharColumn(QPainter& painter, uint32_t firstRow, uint32_t lastRow);
  bool ClipboardHasBinaryData() const;
  void FindAgain(bool forward);
  void ReportPosition();

  HexEditCore core_;
  int controlId_ = 0;
  QFont font_;
  // The font as drawn: letter spacing makes every cell exactly one measured
  // character width, so selection and caret line up with the glyphs.
  QFont paintFont_;
  QImage backBuffer_;
  QBasicTimer autoScrollTimer_;
  bool syncPosted_ = false;

  uint32_t addressText_;
  uint32_t addressBack_;
  uint32_t hexText_;
  uint32_t hexBack_;
  uint32_t charText_;
  uint32_t charBack_;
  uint32_t back_;
  QColor selectionTextUnfocused_;
  QColor selectionFillUnfocused_;
  QColor selectionTextFocused_;
  QColor selectionFillFocused_;

  QString copyText_;
  QString pasteText_;
  QString copyCArrayText_;
  QString copyHexTextText_;
  // The last position reported, so that repaints without a move stay quiet.
  quint32 reportedCaret_ = 0xFFFFFFFFu;
  quint32 reportedSelected_ = 0xFFFFFFFFu;

  std::vector<std::unique_ptr<KeyController>> keyChain_;
};

}  // namespace fq::hexedit
