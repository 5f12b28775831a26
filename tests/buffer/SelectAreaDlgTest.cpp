/*
 * Drives the insert-area dialog through its widgets, looked up by control id, and checks both what
 * the widgets show and what choice() holds after OK. The first three tests build the dialog
 * straight from a Request and click its buttons without running a modal loop. The last one goes
 * through DialogInsertAreaChooser, which blocks until the dialog closes, so its clicks have to be
 * queued beforehand.
 */
#include <gtest/gtest.h>

#include "CEditEx.h"
#include "CSelectAreaDlg.h"
#include "Dialog.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace fq::buffer {
namespace {

// The fixed 0x6C00 and 0xFF come back as expected values in the tests below, so changing them here
// means changing those expectations too.
InsertAreaRequest Request(bool codeOnly, bool bufferEmpty, bool fillUnused) {
  InsertAreaRequest request;
  request.codeOnly = codeOnly;
  request.defaultAddress = 0x6C00;
  request.fillByte = 0xFF;
  request.fillUnused = fillUnused;
  request.bufferEmpty = bufferEmpty;
  return request;
}

std::string Caption(CSelectAreaDlg& dialog, int id) {
  return platform::ControlText(platform::FindControl(&dialog, id)).toStdString();
}

TEST(SelectAreaDlgTest, OpensWithTheVariantTextsAndTheBufferRules) {
  CSelectAreaDlg b(Request(false, false, false));
  EXPECT_EQ(b.windowTitle().toStdString(), "Select Insert Area");
  EXPECT_EQ(Caption(b, fq::texts::id::kDataArea), "IAP (Data)");
  EXPECT_EQ(Caption(b, fq::texts::id::kClearBuffer), "Clear code buffer");
  EXPECT_EQ(Caption(b, fq::texts::id::kAreaFillUnused), "Fill unused bytes(&I)");
  // The default address is shown padded to eight hex digits, so 0x6C00 reads 00006C00. Eight
  // digits are also the length limit, which covers a 32-bit address.
  EXPECT_EQ(b.addressField()->text().toStdString(), "00006C00");
  EXPECT_EQ(b.addressField()->maxLength(), 8);
  EXPECT_FALSE(b.addressField()->isEnabled());
  EXPECT_TRUE(b.button(fq::texts::id::kCodeArea)->isChecked());
  EXPECT_TRUE(b.button(fq::texts::id::kClearBuffer)->isChecked());
  EXPECT_FALSE(b.button(fq::texts::id::kAreaFillUnused)->isChecked());
  EXPECT_TRUE(b.button(fq::texts::id::kAreaFillUnused)->isEnabled());
  EXPECT_TRUE(b.button(fq::texts::id::kAreaFillFF)->isChecked());
  // The FF button is checked because fillByte is 0xFF, yet both value buttons stay disabled while
  // unused bytes are not to be filled.
  EXPECT_FALSE(b.button(fq::texts::id::kAreaFillFF)->isEnabled());
  EXPECT_FALSE(b.button(fq::texts::id::kAreaFill00)->isEnabled());

  // The language is process-wide, so it is switched just for the construction of the second dialog
  // and put back at once for later tests. The Chinese captions expected below therefore have to be
  // fixed at construction.
  fq::texts::SetLanguageIndex(fq::texts::kChinese);
  CSelectAreaDlg a(Request(true, true, false));
  fq::texts::SetLanguageIndex(fq::texts::kEnglish);
  EXPECT_EQ(a.windowTitle().toStdString(), "选择插入区域");
  EXPECT_EQ(Caption(a, fq::texts::id::kDataArea), "AP (数据)");
  EXPECT_EQ(Caption(a, fq::texts::id::kClearBuffer), "清除缓冲区");
  EXPECT_EQ(Caption(a, fq::texts::id::kAreaFillUnused), "Fill in unused bytes(&I)");
  EXPECT_FALSE(a.button(fq::texts::id::kClearBuffer)->isChecked());
  EXPECT_FALSE(a.button(fq::texts::id::kAreaFill00)->isEnabled());
}

TEST(SelectAreaDlgTest, UncheckingClearBufferRestoresTheOpeningFillChoices) {
  CSelectAreaDlg dialog(Request(false, false, false));
  dialog.button(fq::texts::id::kAreaFillUnused)->click();
  EXPECT_TRUE(dialog.button(fq::texts::id::kAreaFill00)->isEnabled());
  dialog.button(fq::texts::id::kAreaFill00)->click();
  EXPECT_TRUE(dialog.button(fq::texts::id::kAreaFill00)->isChecked());
  // Clear buffer starts checked for a non-empty buffer, so this click unchecks it. That must undo
  // both clicks above: filling goes off and the byte returns from 00 to FF.
  dialog.button(fq::texts::id::kClearBuffer)->click();

  EXPECT_FALSE(dialog.button(fq::texts::id::kAreaFillUnused)->isChecked());
  EXPECT_FALSE(dialog.button(fq::texts::id::kAreaFillUnused)->isEnabled());
  EXPECT_TRUE(dialog.button(fq::texts::id::kAreaFillFF)->isChecked());
  EXPECT_FALSE(dialog.button(fq::texts::id::kAreaFillFF)->isEnabled());
  dialog.button(fq::texts::id::kOk)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.choice().clearBuffer);
  EXPECT_FALSE(dialog.choice().fillUnused);
  EXPECT_EQ(dialog.choice().fillByte, 0xFF);
}

TEST(SelectAreaDlgTest, DataAreaTakesTheTypedAddressCodeAreaTakesZero) {
  CSelectAreaDlg dialog(Request(false, false, false));
  dialog.button(fq::texts::id::kDataArea)->click();
  ASSERT_TRUE(dialog.addressField()->isEnabled());
  // The field opens with eight characters, its maximum, so it is emptied to make room for the
  // typed digits.
  dialog.addressField()->clear();
  QTest::keyClicks(dialog.addressField(), "7C00");
  dialog.button(fq::texts::id::kOk)->click();
  EXPECT_EQ(dialog.choice().address, 0x7C00u);

  CSelectAreaDlg code(Request(false, false, false));
  code.button(fq::texts::id::kDataArea)->click();
  QTest::keyClicks(code.addressField(), "1");
  // Going back to the code area must give address 0 whatever text the field still holds.
  code.button(fq::texts::id::kCodeArea)->click();
  EXPECT_FALSE(code.addressField()->isEnabled());
  code.button(fq::texts::id::kOk)->click();
  EXPECT_EQ(code.choice().address, 0u);
}

TEST(SelectAreaDlgTest, ChooserRunsTheDialogModally) {
  DialogInsertAreaChooser chooser(nullptr);
  // A zero-delay timer fires once an event loop runs, here the modal one inside Choose. It must be
  // queued before Choose is called, since that call does not return until a button closes the
  // dialog.
  const auto clickLater = [](int id) {
    QTimer::singleShot(0, [id] {
      auto* dialog = qobject_cast<CSelectAreaDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // The data area is picked before OK so that the result carries the untouched default 0x6C00;
      // the code area would give 0.
      if (id == fq::texts::id::kOk)
        dialog->button(fq::texts::id::kDataArea)->click();
      dialog->button(id)->click();
    });
  };
  clickLater(fq::texts::id::kOk);
  const auto chosen = chooser.Choose(Request(false, false, false));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->address, 0x6C00u);
  EXPECT_TRUE(chosen->clearBuffer);

  clickLater(fq::texts::id::kCancel);
  EXPECT_FALSE(chooser.Choose(Request(false, false, false)).has_value());
}

}  // namespace
}  // namespace fq::buffer
