#include <gtest/gtest.h>

#include "CEditEx.h"
#include "CTCEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

TEST(CEditExTest, OnlyHexDigitsAndBackspaceReachTheField) {
  fq::widgets::CEditEx edit;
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
  fq::widgets::CEditEx edit;
  edit.SetHexValue(0x1400);
  EXPECT_EQ(edit.text().toStdString(), "00001400");
  EXPECT_EQ(edit.GetHexValue(), 0x1400u);
  edit.setText("zz");
  EXPECT_EQ(edit.GetHexValue(), 0u);
}

TEST(CTCEditTest, ModesFilterAndDecimalPointMovesOn) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new fq::widgets::CTCEdit(&window);
  auto* second = new fq::widgets::CTCEdit(&window);
  layout->addWidget(first);
  layout->addWidget(second);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  first->inputMode = fq::widgets::CTCEdit::kDecimal;
  first->setFocus();
  QTest::keyClicks(first, "1a2-");
  EXPECT_EQ(first->text().toStdString(), "12");
  QTest::keyClick(first, '.');
  EXPECT_EQ(first->text().toStdString(), "12");
  EXPECT_TRUE(second->hasFocus());

  second->inputMode = fq::widgets::CTCEdit::kHexadecimal;
  QTest::keyClicks(second, "fG.9 c");
  EXPECT_EQ(second->text().toStdString(), "f9c");

  first->inputMode = fq::widgets::CTCEdit::kAnyCharacter;
  first->clear();
  QTest::keyClicks(first, "a.b x");
  EXPECT_EQ(first->text().toStdString(), "a.b x");
}

}  // namespace
