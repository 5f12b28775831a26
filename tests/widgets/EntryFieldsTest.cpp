/*
 * Drives the two entry fields with simulated key presses and checks which characters arrive as
 * text. CEditEx filters to hex digits and converts its text to and from a number. CTCEdit filters
 * by its inputMode, which can be changed while the field is in use. Its decimal mode also moves
 * the focus, so that test needs two fields in a shown, active window.
 */
#include <gtest/gtest.h>

#include "CEditEx.h"
#include "CTCEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace fq::widgets {
namespace {

TEST(CEditExTest, OnlyHexDigitsAndBackspaceReachTheField) {
  CEditEx edit;
  QTest::keyClicks(&edit, "1g a0x1AF");
  EXPECT_EQ(edit.text().toStdString(), "1a01AF");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text().toStdString(), "1a01A");

  edit.clear();
  QTest::keyClicks(&edit, "0x1A");  // the x is discarded
  EXPECT_EQ(edit.text().toStdString(), "01A");
  EXPECT_EQ(edit.GetHexValue(), 0x1Au);

  // Ctrl+V types code 22, which is discarded: nothing is pasted.
  QApplication::clipboard()->setText("BEEF");
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text().toStdString(), "01A");
}

TEST(CEditExTest, HexValueRoundTrip) {
  CEditEx edit;
  edit.SetHexValue(0x1400);
  EXPECT_EQ(edit.text().toStdString(), "00001400");
  EXPECT_EQ(edit.GetHexValue(), 0x1400u);
  // setText goes round the key filter, so the field can hold text that is not hex; it then reads
  // as 0.
  edit.setText("zz");
  EXPECT_EQ(edit.GetHexValue(), 0u);
}

TEST(CTCEditTest, ModesFilterAndDecimalPointMovesOn) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new CTCEdit(&window);
  auto* second = new CTCEdit(&window);
  layout->addWidget(first);
  layout->addWidget(second);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  first->inputMode = CTCEdit::kDecimal;
  first->setFocus();
  QTest::keyClicks(first, "1a2-");
  EXPECT_EQ(first->text().toStdString(), "12");
  // The point is not entered but taken as a sign to go on to the next field.
  QTest::keyClick(first, '.');
  EXPECT_EQ(first->text().toStdString(), "12");
  EXPECT_TRUE(second->hasFocus());

  second->inputMode = CTCEdit::kHexadecimal;
  QTest::keyClicks(second, "fG.9 c");
  EXPECT_EQ(second->text().toStdString(), "f9c");

  first->inputMode = CTCEdit::kAnyCharacter;
  first->clear();
  QTest::keyClicks(first, "a.b x");
  EXPECT_EQ(first->text().toStdString(), "a.b x");
}

}  // namespace
}  // namespace fq::widgets
