/*
 * Drives the hex editor widget with real Qt key, mouse, wheel and context-menu events and checks
 * what comes out: core state, emitted signals, clipboard contents and painted pixels. The fixture
 * loads bytes whose value equals their offset, lets posted scroll-bar work finish, and then
 * computes event positions from the control's current layout. That order matters, since a position
 * taken from an old layout would hit another byte. A subclass replaces the modal context menu with
 * a recorder, so menu tests run without a user. Tests that need keyboard focus check whether the
 * platform granted it, and skip or drop those checks if it did not.
 */
#include "CHexEditBase.h"
#include "Fonts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cstdint>
#include <vector>

namespace fq::hexedit {
namespace {

// Packs a colour with red in the lowest byte, the reverse of the usual 0xRRGGBB: Rgb(180, 210,
// 190) is 0x00BED2B4. Components are not masked, so each must stay within 0 to 255.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

// Records the context menu instead of running it, and picks the item whose
// caption is in `choose`.
class RecordingHexEdit : public CHexEditBase {
 public:
  // Text and state are copied out, so they can be checked after the menu itself is gone.
  struct Item {
    QString text;
    bool enabled;
  };
  std::vector<Item> items;
  // Counts menus over the life of the control and is never reset, so a test expects the running
  // total.
  int built = 0;
  QString choose;

 protected:
  void OnBuildContextMenu(QMenu*) override { ++built; }
  // Starts a fresh list each time, so items describes the latest menu only. A disabled item is
  // recorded but not picked, as a user could not pick it either; null is returned when nothing
  // matches.
  QAction* ExecContextMenu(QMenu* menu, const QPoint&) override {
    items.clear();
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      items.push_back({action->text(), action->isEnabled()});
      if (action->text() == choose && action->isEnabled()) {
        chosen = action;
      }
    }
    return chosen;
  }
};

class CHexEditBaseTest : public testing::Test {
 protected:
  // Fixes the geometry the tests calculate with: 16 bytes a row turn row and column into an
  // offset, and without a frame the viewport sizes can be compared directly with the layout.
  void SetUp() override {
    edit_.setFrameStyle(QFrame::NoFrame);
    edit_.SetRowLength(16);
    edit_.SetAddressDigits(6);
    edit_.ShowAddressColumn(true);
    edit_.ShowCharColumn(true);
    edit_.SetControlId(1043);
    edit_.resize(700, 200);
    // Resize events reach only shown widgets.
    edit_.show();
    // The clipboard is shared by the whole application, and data left by an earlier test would
    // enable Paste.
    QApplication::clipboard()->clear();
  }

  // Each byte holds its own offset, wrapping at 256, so a value seen in a result tells where it
  // came from. bytes_ then serves as the expected content.
  void Load(uint32_t length) {
    bytes_.resize(length);
    for (uint32_t i = 0; i < length; ++i) {
      bytes_[i] = static_cast<uint8_t>(i);
    }
    edit_.AssignData(bytes_.data(), length);
    Settle();
  }
  // Lets the posted scroll-bar updates and the resizes they cause run out.
  static void Settle() {
    // A scroll bar that appears resizes the viewport, and that can post another update, so a
    // single pass may not be enough.
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
    }
  }
  std::vector<uint8_t> Data() const {
    return std::vector<uint8_t>(edit_.data(), edit_.data() + edit_.dataLength());
  }
  // Paints into an image instead of reading the screen. Painting also brings a dirty layout up to
  // date, which the font test relies on before it reads the new character width.
  QImage Render() {
    QImage image(edit_.viewport()->size(), QImage::Format_RGB32);
    edit_.viewport()->render(&image);
    return image;
  }
  // Refers to the control's own layout. A test that needs an earlier value for comparison must
  // copy the number, as the font test does with the character width.
  const Layout& L() const { return edit_.core().layout(); }
  // A byte takes three characters, two digits and a gap, so column * 3 characters reaches its high
  // digit and the small offsets land just inside it. Rows count from the top of the view, and a
  // view scrolled sideways is not allowed for.
  QPoint Cell(int row, int column) const {
    return QPoint(L().text.left + L().addressWidth + 3 * column * L().charWidth + 1,
                  L().text.top + row * L().lineHeight + 2);
  }
  // sendEvent delivers at once, so the recorded menu and the effect of the chosen item can be
  // checked on return.
  void RightClick(QPoint pos) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, edit_.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(edit_.viewport(), &event);
  }
  // The block is passed through as it stands, so the caller supplies the leading four-byte count,
  // lowest byte first, and may make it wrong on purpose. The clipboard takes ownership of the
  // QMimeData.
  void PutBlock(const std::vector<uint8_t>& block) {
    auto* mime = new QMimeData;
    mime->setData(CHexEditBase::BinaryDataMimeType(),
                  QByteArray(reinterpret_cast<const char*>(block.data()),
                             static_cast<qsizetype>(block.size())));
    QApplication::clipboard()->setMimeData(mime);
  }
  // button is the one that caused the event and buttons are those held afterwards: a press passes
  // left and left, a drag passes none and left, a release passes left and none.
  void SendMouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(edit_.viewport()->mapToGlobal(pos)), button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(edit_.viewport(), &event);
  }

  RecordingHexEdit edit_;
  std::vector<uint8_t> bytes_;
};

TEST_F(CHexEditBaseTest, ColourRefsConvert) {
  EXPECT_EQ(CHexEditBase::ToQColor(Rgb(90, 0, 0)), QColor(90, 0, 0));
  EXPECT_EQ(CHexEditBase::ToQColor(0x00123456), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(CHexEditBase::ToColorRef(QColor(180, 210, 190)), Rgb(180, 210, 190));
  EXPECT_EQ(CHexEditBase::BinaryDataMimeType(),
            QStringLiteral("application/x-qt-windows-mime;value=\"BinaryData\""));
}

TEST_F(CHexEditBaseTest, PaintsTheThreeColumnsAndOnlyTheBytesThatExist) {
  Load(20);
  const QImage image = Render();
  const Layout& l = L();
  const int below = l.text.bottom - 2;  // under the two rows: fill colours only
  EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(210, 210, 210));
  EXPECT_EQ(QColor(image.pixel(l.text.left + 1, below)), QColor(90, 0, 0));
  EXPECT_EQ(QColor(image.pixel(l.text.left + l.hexX + 1, below)), QColor(180, 210, 190));
  EXPECT_EQ(QColor(image.pixel(l.text.left + l.charX + 1, below)), QColor(0, 20, 0));

  // Counts the pixels of one row, from x0 up to but not including x1, that differ from the
  // background. Each comparison adds 0 or 1.
  auto inkIn = [&](int x0, int x1, int row, QColor back) {
    int ink = 0;
    for (int y = l.text.top + row * l.lineHeight; y < l.text.top + (row + 1) * l.lineHeight; ++y) {
      for (int x = x0; x < x1; ++x) {
        ink += QColor(image.pixel(x, y)) != back;
      }
    }
    return ink;
  };
  const int hexLeft = l.text.left + l.hexX;
  const int w = l.charWidth;
  // 20 bytes leave four in row 1, which take 4 * 3 - 1 = 11 characters. From character 12 to the
  // row's end at 16 * 3 - 1 = 47 nothing may be drawn.
  EXPECT_GT(inkIn(hexLeft, hexLeft + 11 * w, 1, QColor(180, 210, 190)), 0);
  EXPECT_EQ(inkIn(hexLeft + 12 * w, hexLeft + 47 * w, 1, QColor(180, 210, 190)), 0);
  // The same span in the full row 0 does hold ink, which shows that the blank result above is not
  // just a wrong position.
  EXPECT_GT(inkIn(hexLeft + 12 * w, hexLeft + 47 * w, 0, QColor(180, 210, 190)), 0);

  edit_.SetHexColors(Rgb(0, 0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(QColor(Render().pixel(l.text.left + l.hexX + 1, below)), QColor(1, 2, 3));

  // Without data the columns lose their own fills, and the address and hex areas both show the
  // plain grey of the margin.
  edit_.AssignData(nullptr, 0);
  const QImage empty = Render();
  EXPECT_EQ(QColor(empty.pixel(l.text.left + l.hexX + 1, below)), QColor(210, 210, 210));
  EXPECT_EQ(QColor(empty.pixel(l.text.left + 1, l.text.top + 2)), QColor(210, 210, 210));
}

TEST_F(CHexEditBaseTest, SelectionFillFollowsTheFocus) {
  Load(20);
  edit_.SelectWhole();
  // Samples one pixel line just below the top of row 1, across its four selected bytes, and counts
  // exact matches with the palette colour.
  auto filledWith = [&](QPalette::ColorRole role) {
    const QImage image = Render();
    const QColor fill = QApplication::palette().color(QPalette::Active, role);
    const Layout& l = L();
    int filled = 0;
    for (int x = l.text.left + l.hexX; x < l.text.left + l.hexX + 11 * l.charWidth; ++x) {
      filled += QColor(image.pixel(x, l.text.top + l.lineHeight + 1)) == fill;
    }
    return filled;
  };
  edit_.clearFocus();
  Settle();
  ASSERT_FALSE(edit_.hasFocus());
  EXPECT_GT(filledWith(QPalette::Button), 0);
  EXPECT_EQ(filledWith(QPalette::Highlight), 0);

  // Focus goes to a widget only in the active window, so the window is activated first.
  QApplication::setActiveWindow(&edit_);
  edit_.setFocus(Qt::OtherFocusReason);
  Settle();
  // The platform may refuse the focus, in which case the highlight colour cannot be tested.
  if (edit_.hasFocus()) {
    EXPECT_GT(filledWith(QPalette::Highlight), 0);
  }
}

TEST_F(CHexEditBaseTest, ScrollBarsAreSyncedAfterTheEventAndMatchTheLayout) {
  Load(20);
  EXPECT_EQ(edit_.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(edit_.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  std::vector<uint8_t> big(1600);
  // Load is not used here because it settles the events, and the next check needs the moment
  // before the posted update runs.
  edit_.AssignData(big.data(), 1600);
  // The bar update is posted, not done inside the layout computation.
  EXPECT_EQ(edit_.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  Settle();
  EXPECT_EQ(edit_.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  const Layout& l = L();
  ASSERT_GT(l.fullRows, 0u);
  // The text area is 10 pixels smaller than the viewport in each direction. Its height is made up
  // of the full rows plus, if one shows, the cut-off last row.
  EXPECT_EQ(edit_.viewport()->height() - 10,
            static_cast<int>(l.fullRows) * l.lineHeight +
                (l.visibleRows > l.fullRows ? l.lastRowHeight : 0));
  // 1600 bytes at 16 a row make 100 rows, so the furthest top row is the one that puts the last
  // full row at the bottom of the view.
  EXPECT_EQ(l.maxTopRow, 100u - l.fullRows);
  QScrollBar* v = edit_.verticalScrollBar();
  EXPECT_EQ(v->pageStep(), static_cast<int>(l.fullRows));
  EXPECT_EQ(v->minimum(), 0);
  EXPECT_EQ(v->maximum(), static_cast<int>(l.maxTopRow));
  EXPECT_EQ(edit_.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // Half the content width cannot hold a row, so the horizontal bar has to appear.
  edit_.resize(l.contentWidth / 2, 200);
  Settle();
  EXPECT_EQ(edit_.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QScrollBar* h = edit_.horizontalScrollBar();
  EXPECT_EQ(h->pageStep(), L().text.Width());
  EXPECT_EQ(h->maximum(), L().contentWidth - L().text.Width());
  EXPECT_EQ(edit_.viewport()->width(), L().text.Width() + 10);
}

TEST_F(CHexEditBaseTest, ScrollBarActionsMoveTheView) {
  Load(1600);
  QScrollBar* v = edit_.verticalScrollBar();
  v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(edit_.core().topRow(), 1u);
  v->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(edit_.core().topRow(), 1u + L().fullRows);
  EXPECT_EQ(v->value(), static_cast<int>(edit_.core().topRow()));
  v->triggerAction(QAbstractSlider::SliderToMaximum);  // not a request the control knows
  EXPECT_EQ(edit_.core().topRow(), 1u + L().fullRows);
  // Qt has moved the slider by itself, so the control must set it back to the top row, or bar and
  // view would disagree.
  EXPECT_EQ(v->value(), static_cast<int>(edit_.core().topRow()));
}

TEST_F(CHexEditBaseTest, TypingDigitsEditsAndSignalsEachChange) {
  Load(20);
  QSignalSpy changed(&edit_, &CHexEditBase::changed);
  QSignalSpy withId(&edit_, &CHexEditBase::editChanged);
  // Each digit is an edit of its own: "a" makes byte 0 0xA0, "5" makes it 0xA5 and moves the caret
  // to the high digit of byte 1. Hence two signals.
  QTest::keyClicks(&edit_, "a5");
  EXPECT_EQ(edit_.data()[0], 0xA5);
  EXPECT_EQ(edit_.core().caretOffset(), 1u);
  EXPECT_TRUE(edit_.core().caretOnHighDigit());
  EXPECT_EQ(changed.count(), 2);
  ASSERT_EQ(withId.count(), 2);
  EXPECT_EQ(withId.at(0).at(0).toInt(), 1043);

  QTest::keyClick(&edit_, Qt::Key_Backspace);
  QTest::keyClick(&edit_, Qt::Key_Delete);
  // Backspace, Delete and characters that are not hex digits neither change a byte nor signal, so
  // the count stays at 2.
  QTest::keyClicks(&edit_, "xz ");
  EXPECT_EQ(edit_.data()[1], 1);
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(CHexEditBaseTest, TypingUnderTheLockIsRefused) {
  Load(20);
  edit_.SetEditLock(true, true);
  QSignalSpy changed(&edit_, &CHexEditBase::changed);
  QTest::keyClicks(&edit_, "a5");
  EXPECT_EQ(Data(), bytes_);
  EXPECT_EQ(changed.count(), 0);
  // One step right goes from the high to the low digit of byte 0.
  QTest::keyClick(&edit_, Qt::Key_Right);  // navigation still works
  EXPECT_FALSE(edit_.core().caretOnHighDigit());
}

TEST_F(CHexEditBaseTest, CaretKeysAndShiftSelection) {
  Load(64);
  QTest::keyClick(&edit_, Qt::Key_Left);
  EXPECT_EQ(edit_.core().caretOffset(), 0u);
  EXPECT_TRUE(edit_.core().caretOnHighDigit());
  // Two steps pass one byte, so ten end on the high digit of byte 5.
  for (int i = 0; i < 10; ++i) {
    QTest::keyClick(&edit_, Qt::Key_Right);
  }
  ASSERT_EQ(edit_.core().caretOffset(), 5u);
  ASSERT_TRUE(edit_.core().caretOnHighDigit());
  // The selection has inclusive ends and takes in the byte under the caret. The first step reaches
  // the low digit of byte 5 and selects 5 to 5; the second reaches byte 6 and selects 5 to 6.
  QTest::keyClick(&edit_, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_TRUE(edit_.core().selection().Is(5, 5));
  QTest::keyClick(&edit_, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_TRUE(edit_.core().selection().Is(5, 6));
  EXPECT_EQ(edit_.core().caretOffset(), 6u);
  EXPECT_TRUE(edit_.core().caretOnHighDigit());
  // End goes to the last byte of the data, 63, and not to the end of the first row, 15.
  QTest::keyClick(&edit_, Qt::Key_End);
  EXPECT_EQ(edit_.core().caretOffset(), 63u);
  EXPECT_FALSE(edit_.core().selection().Exists());
}

TEST_F(CHexEditBaseTest, SelectAllAndCopyPutBothForms) {
  Load(20);
  QTest::keyClick(&edit_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&edit_, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
                                         "10 11 12 13\n"));
  const QByteArray block = mime->data(CHexEditBase::BinaryDataMimeType());
  // Four bytes of count, 0x14 for 20 with the lowest byte first, and then the 20 bytes themselves.
  ASSERT_EQ(block.size(), 24);
  // The length is given because a plain string would end at the first zero byte.
  EXPECT_EQ(block.left(4), QByteArray("\x14\0\0\0", 4));
  EXPECT_EQ(block.mid(4), QByteArray(reinterpret_cast<const char*>(bytes_.data()), 20));
  EXPECT_EQ(edit_.core().caretOffset(), 0u);
}

TEST_F(CHexEditBaseTest, ContextMenuCopiesAsCArrayAndHexText) {
  Load(64);
  edit_.SetCopyAsTexts(QStringLiteral("As C"), QStringLiteral("As hex"));
  // Steps are half a byte long, so three of them pass the low digit of byte 0 and both digits of
  // byte 1, leaving bytes 0 to 1 selected.
  QTest::keyClick(&edit_, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&edit_, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&edit_, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(edit_.core().selection().Is(0, 1));

  const struct {
    const char* item;
    const char* text;
  } cases[] = {
      {"As C", "const unsigned char data[2] = {\n    0x00, 0x01\n};\n"},
      {"As hex", "00 01\n"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the text found afterwards must come from this menu item.
    QApplication::clipboard()->clear();
    edit_.choose = QString::fromLatin1(c.item);
    RightClick(Cell(0, 1));
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr) << c.item;
    EXPECT_EQ(mime->text(), QString::fromLatin1(c.text)) << c.item;
    // Text only: a paste must not take it for bytes.
    EXPECT_FALSE(mime->hasFormat(CHexEditBase::BinaryDataMimeType())) << c.item;
  }
}

TEST_F(CHexEditBaseTest, UndoRedoKeysReachTheOwnerLikeEdits) {
  Load(20);
  QSignalSpy changed(&edit_, &CHexEditBase::editChanged);
  QTest::keyClicks(&edit_, "a5");
  ASSERT_EQ(edit_.data()[0], 0xA5);
  QTest::keyClick(&edit_, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&edit_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Data(), bytes_);
  // Undo works digit by digit, so one redo restores only the first digit and gives 0xA0.
  QTest::keyClick(&edit_, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(edit_.data()[0], 0xA0);
  // Two typed digits, two undos and one redo signal alike, which makes five.
  EXPECT_EQ(changed.count(), 5);

  // New data drops the undo history: the following Ctrl+Z changes nothing, and the count stays at
  // five.
  edit_.AssignData(bytes_.data(), 20);
  QTest::keyClick(&edit_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Data(), bytes_);
  EXPECT_EQ(changed.count(), 5);
}

TEST_F(CHexEditBaseTest, FindKeysAndPositionReports) {
  Load(64);
  QSignalSpy goTo(&edit_, &CHexEditBase::goToRequested);
  QSignalSpy find(&edit_, &CHexEditBase::findRequested);
  QSignalSpy again(&edit_, &CHexEditBase::findAgainDone);
  QSignalSpy position(&edit_, &CHexEditBase::positionChanged);
  QTest::keyClick(&edit_, Qt::Key_G, Qt::ControlModifier);
  QTest::keyClick(&edit_, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(&edit_, Qt::Key_F3);  // no pattern yet: asks for one
  EXPECT_EQ(goTo.count(), 1);
  EXPECT_EQ(find.count(), 2);
  EXPECT_EQ(again.count(), 0);

  // As values equal offsets, the pattern 30 31 is found at offset 0x30. The position signal
  // carries the offset and then the selected length, 2.
  ASSERT_TRUE(edit_.Find({0x30, 0x31}, true).found);
  ASSERT_FALSE(position.isEmpty());
  EXPECT_EQ(position.last().at(0).toUInt(), 0x30u);
  EXPECT_EQ(position.last().at(1).toUInt(), 2u);
  QTest::keyClick(&edit_, Qt::Key_F3, Qt::ShiftModifier);
  ASSERT_EQ(again.count(), 1);
  EXPECT_TRUE(again.last().at(0).toBool());
  EXPECT_TRUE(again.last().at(1).toBool());  // the only match, reached round the start
  EXPECT_TRUE(edit_.core().selection().Is(0x30, 0x31));

  ASSERT_TRUE(edit_.GoTo(0x3F));
  EXPECT_EQ(position.last().at(0).toUInt(), 0x3Fu);
  EXPECT_EQ(position.last().at(1).toUInt(), 0u);
  // 64 bytes end at 0x3F, so 0x40 is the first offset to be refused.
  EXPECT_FALSE(edit_.GoTo(0x40));
}

TEST_F(CHexEditBaseTest, PasteWritesTheBlockUpToTheEnd) {
  Load(20);
  // The count of 10 matches the ten bytes that follow it, but from offset 16 only four fit. The
  // rest is dropped, since a paste overwrites and never lengthens the data.
  PutBlock({10, 0, 0, 0, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9});
  QTest::keyClick(&edit_, Qt::Key_Down);
  ASSERT_EQ(edit_.core().caretOffset(), 16u);
  QSignalSpy changed(&edit_, &CHexEditBase::changed);
  QTest::keyClick(&edit_, Qt::Key_V, Qt::ControlModifier);
  std::vector<uint8_t> want = bytes_;
  want[16] = 0xB0;
  want[17] = 0xB1;
  want[18] = 0xB2;
  want[19] = 0xB3;
  EXPECT_EQ(Data(), want);
  EXPECT_EQ(edit_.dataLength(), 20u);
  EXPECT_TRUE(edit_.core().selection().Is(16, 19));
  EXPECT_EQ(edit_.core().caretOffset(), 19u);
  EXPECT_FALSE(edit_.core().caretOnHighDigit());
  // A paste signals once as a whole, unlike typing, which signals for each digit.
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(CHexEditBaseTest, PasteTakesOnlyBinaryDataAndTrustsNoCount) {
  Load(20);
  QSignalSpy changed(&edit_, &CHexEditBase::changed);
  QApplication::clipboard()->setText(QStringLiteral("FF FF FF"));
  QTest::keyClick(&edit_, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Data(), bytes_);

  // The count claims 0x7FFFFFFF bytes while two follow, so only those two may be written.
  PutBlock({0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0xC1});
  QTest::keyClick(&edit_, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit_.data()[0], 0xC0);
  EXPECT_EQ(edit_.data()[1], 0xC1);
  EXPECT_EQ(edit_.data()[2], bytes_[2]);
  EXPECT_TRUE(edit_.core().selection().Is(0, 1));
  EXPECT_EQ(changed.count(), 1);

  // An empty block writes nothing and does not signal, and the caret has to stay on an existing
  // byte.
  PutBlock({0, 0, 0, 0});
  QTest::keyClick(&edit_, Qt::Key_V, Qt::ControlModifier);
  EXPECT_LT(edit_.core().caretOffset(), edit_.dataLength());
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(CHexEditBaseTest, RightClickInsideKeepsTheSelectionOutsideMovesTheCaret) {
  Load(64);
  // Press on byte 2, drag to byte 6 and release, which selects both ends as well.
  SendMouse(QEvent::MouseButtonPress, Cell(0, 2), Qt::LeftButton, Qt::LeftButton);
  SendMouse(QEvent::MouseMove, Cell(0, 6), Qt::NoButton, Qt::LeftButton);
  SendMouse(QEvent::MouseButtonRelease, Cell(0, 6), Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(edit_.core().selection().Is(2, 6));

  RightClick(Cell(0, 4));
  EXPECT_TRUE(edit_.core().selection().Is(2, 6));
  EXPECT_EQ(edit_.built, 1);
  ASSERT_EQ(edit_.items.size(), 4u);
  EXPECT_EQ(edit_.items[0].text, QStringLiteral("Copy"));
  EXPECT_TRUE(edit_.items[0].enabled);
  EXPECT_EQ(edit_.items[1].text, QStringLiteral("Paste"));
  EXPECT_FALSE(edit_.items[1].enabled);  // no "BinaryData" on the clipboard
  EXPECT_TRUE(edit_.items[2].enabled);
  EXPECT_TRUE(edit_.items[3].enabled);

  edit_.choose = QStringLiteral("Copy");
  RightClick(Cell(0, 3));
  edit_.choose.clear();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), QStringLiteral("02 03 04 05 06\n"));

  // Cell(2, 9) is offset 2 * 16 + 9 = 41, outside the selection. Paste is now enabled because the
  // Copy just before put a binary block on the clipboard.
  RightClick(Cell(2, 9));
  EXPECT_FALSE(edit_.core().selection().Exists());
  EXPECT_EQ(edit_.core().caretOffset(), 41u);
  EXPECT_TRUE(edit_.core().caretOnHighDigit());
  EXPECT_FALSE(edit_.items[0].enabled);
  EXPECT_TRUE(edit_.items[1].enabled);
  EXPECT_FALSE(edit_.items[2].enabled);
  EXPECT_FALSE(edit_.items[3].enabled);

  edit_.SetEditLock(true, false);
  RightClick(Cell(2, 9));
  // The clipboard still holds that block, so it is the lock that disables Paste.
  EXPECT_FALSE(edit_.items[1].enabled);

  // From the keyboard: caret and selection stay, whatever the position says.
  EXPECT_TRUE(edit_.ExecuteCommand(CHexEditBase::kCommandSelectAll));
  QContextMenuEvent key(QContextMenuEvent::Keyboard, Cell(3, 3), edit_.mapToGlobal(Cell(3, 3)));
  QApplication::sendEvent(&edit_, &key);
  // Four right clicks and this keyboard request make five menus.
  EXPECT_EQ(edit_.built, 5);
  EXPECT_TRUE(edit_.core().selection().Is(0, 63));
  EXPECT_EQ(edit_.core().caretOffset(), 41u);
  EXPECT_TRUE(edit_.items[0].enabled);
  EXPECT_FALSE(edit_.ExecuteCommand(1));
}

TEST_F(CHexEditBaseTest, DragAboveTheTextAutoScrolls) {
  Load(1600);
  // Pages down first, so that there are rows above for the drag to scroll back to.
  QTest::keyClick(&edit_, Qt::Key_PageDown);
  QTest::keyClick(&edit_, Qt::Key_PageDown);
  QTest::keyClick(&edit_, Qt::Key_PageDown);
  const uint32_t top = edit_.core().topRow();
  ASSERT_GT(top, 5u);
  SendMouse(QEvent::MouseButtonPress, Cell(1, 1), Qt::LeftButton, Qt::LeftButton);
  // The pointer is 30 pixels above the text with the button still held, which starts the timed
  // scrolling.
  SendMouse(QEvent::MouseMove, QPoint(Cell(1, 1).x(), L().text.top - 30), Qt::NoButton,
            Qt::LeftButton);
  EXPECT_TRUE(edit_.core().autoScroll().running());
  // Waits until the first scrolled row shows, for about two seconds at most, instead of relying on
  // a fixed delay.
  for (int i = 0; i < 200 && edit_.core().topRow() >= top; ++i) {
    QTest::qWait(10);
  }
  EXPECT_LT(edit_.core().topRow(), top);
  EXPECT_EQ(edit_.verticalScrollBar()->value(), static_cast<int>(edit_.core().topRow()));
  SendMouse(QEvent::MouseButtonRelease, Cell(1, 1), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(edit_.core().autoScroll().running());
  const uint32_t stopped = edit_.core().topRow();
  // Gives a timer that was wrongly left running the time to move the view.
  QTest::qWait(30);
  EXPECT_EQ(edit_.core().topRow(), stopped);
  EXPECT_TRUE(edit_.core().selection().Exists());
}

TEST_F(CHexEditBaseTest, WheelNotchScrollsOneRowHalfNotchNothing) {
  Load(1600);
  // The delta is in Qt's units, where 120 is one notch of a common wheel and negative values
  // scroll down.
  auto wheel = [&](int delta) {
    const QPointF pos(50, 50);
    QWheelEvent event(pos, QPointF(edit_.viewport()->mapToGlobal(QPoint(50, 50))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit_.viewport(), &event);
  };
  wheel(-120);
  EXPECT_EQ(edit_.core().topRow(), 1u);
  EXPECT_EQ(edit_.verticalScrollBar()->value(), 1);
  wheel(60);
  EXPECT_EQ(edit_.core().topRow(), 1u);
  wheel(120);
  EXPECT_EQ(edit_.core().topRow(), 0u);
}

TEST_F(CHexEditBaseTest, DoubleClickSelectsOneByte) {
  Load(64);
  // Cell(1, 3) is offset 16 + 3 = 19.
  SendMouse(QEvent::MouseButtonDblClick, Cell(1, 3), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(edit_.core().selection().Is(19, 19));
}

TEST_F(CHexEditBaseTest, OnlyFixedPitchFontsAreTaken) {
  Load(64);
  Render();
  const int width = L().charWidth;
  const QFont before = edit_.hexFont();
  ASSERT_TRUE(platform::IsFixedPitch(before));

  QFont proportional(QStringLiteral("DejaVu Sans"), 30);
  ASSERT_FALSE(platform::IsFixedPitch(proportional));
  // The font is refused both here and through the widget's own setFont, and the old font and
  // character width must survive both.
  EXPECT_FALSE(edit_.SetHexFont(proportional, true));
  edit_.setFont(proportional);
  EXPECT_EQ(edit_.hexFont(), before);
  Render();
  EXPECT_EQ(L().charWidth, width);

  QFont fixed(QStringLiteral("DejaVu Sans Mono"), 30);
  ASSERT_TRUE(platform::IsFixedPitch(fixed));
  EXPECT_TRUE(edit_.SetHexFont(fixed, true));
  // Taking a font only marks the layout as outdated; the new width appears with the next painting.
  EXPECT_TRUE(edit_.core().layoutDirty());
  Render();
  EXPECT_GT(L().charWidth, width);
}

TEST_F(CHexEditBaseTest, CaretFollowsTheFocus) {
  Load(64);
  QApplication::setActiveWindow(&edit_);
  edit_.setFocus(Qt::OtherFocusReason);
  Settle();
  if (!edit_.hasFocus()) {
    GTEST_SKIP() << "the platform gives no keyboard focus";
  }
  // The caret moves to the low digit of byte 0, so its expected x lies one character right of the
  // first hex digit.
  QTest::keyClick(&edit_, Qt::Key_Right);
  const CaretGeometry caret = edit_.caretGeometry();
  EXPECT_TRUE(caret.shown);
  EXPECT_EQ(caret.x, L().text.left + L().addressWidth + L().charWidth);
  EXPECT_EQ(caret.y, L().text.top + 1);
  EXPECT_EQ(caret.width, L().charWidth);
  EXPECT_EQ(caret.height, L().lineHeight - 1);
  edit_.clearFocus();
  Settle();
  EXPECT_FALSE(edit_.caretGeometry().shown);
}

TEST(CHexEditBaseFocus, TabMovesAlongTheParentsTabOrder) {
  QWidget page;
  // Qt's default tab order follows the order in which the children are created, so these three
  // lines decide which neighbour Tab and Backtab reach. The page owns and deletes them.
  auto* before = new QLineEdit(&page);
  auto* edit = new CHexEditBase(&page);
  auto* after = new QLineEdit(&page);
  edit->setGeometry(0, 30, 400, 200);
  after->move(0, 240);
  page.show();
  QApplication::setActiveWindow(&page);
  edit->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  if (!edit->hasFocus()) {
    GTEST_SKIP() << "the platform gives no keyboard focus";
  }
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_TRUE(after->hasFocus());
  // Tab has moved the focus to the next field, so it is given back before the reverse direction is
  // tried.
  edit->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(before->hasFocus());
}

}  // namespace
}  // namespace fq::hexedit
