/*
 * Drives the dialogs through their widgets, with key clicks, focus events and accept(), and checks
 * the texts, beeps, messages and stored values. The off-line dialog fills its boxes from a
 * TargetContext, corrects entries while typing, on leaving a box or on OK, and writes back to the
 * context when it closes with OK. Context and message recorder live in the fixture, so tests that
 * loop over cases must reset what an earlier pass changed.
 */
#include "CCustomerSettingDlg.h"
#include "CGenerateFormDlg.h"
#include "COffLineModeDlg.h"
#include "Dialog.h"
#include "MessageService.h"
#include "ProjectFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace fq::project {
namespace {

// Null if the control is not a line edit. The callers use the result unchecked, so the id must
// name a text box.
QLineEdit* EditOf(QWidget* dialog, int id) {
  return qobject_cast<QLineEdit*>(platform::FindControl(dialog, id));
}

TEST(ProjectQuestions, EntriesRefuseCharactersBeyondTheirLimits) {
  CCustomerSettingDlg customer;
  // Seventeen letters are typed and the last one is refused; the form's box below likewise keeps
  // 32 of 33.
  QTest::keyClicks(customer.edit(), "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(customer.edit()->text(), "ABCDEFGHIJKLMNOP");
  customer.accept();
  EXPECT_EQ(customer.customerString(), "ABCDEFGHIJKLMNOP");

  CGenerateFormDlg form;
  EXPECT_TRUE(form.windowTitle().isEmpty());
  QTest::keyClicks(form.edit(fq::texts::id::kFormTo), QString(33, 'x'));
  QTest::keyClicks(form.edit(fq::texts::id::kFormPartNo), "PN-1");
  EXPECT_EQ(form.edit(fq::texts::id::kFormTo)->text().size(), 32);
  form.accept();
  EXPECT_EQ(form.fields().to, std::string(32, 'x'));
  // A box that was never typed into comes back as an empty string.
  EXPECT_EQ(form.fields().from, "");
  EXPECT_EQ(form.fields().partNo, "PN-1");
}

// Sends the dialogs' beeps and message boxes to a recorder. `scoped` points at `messages`, so it
// must be declared after it and is thus destroyed first. The context is zeroed apart from the
// address, so the serial number starts turned off.
class OffLineDialogTest : public ::testing::Test {
 protected:
  OffLineDialogTest() { ctx.serialAddress = 0xFFF0; }
  TargetContext ctx{};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
};

// The end address is the start plus 15: 0xFFF0 gives 0xFFFF. Seven digits are left alone; the
// eighth completes 00001002, which is rounded down to a multiple of 4, 00001000, with one beep,
// and the end follows to 0000100F.
TEST_F(OffLineDialogTest, OpensAtTheTopAddressAndRoundsAFullAddress) {
  ctx.serialEnabled = 1;
  COffLineModeDlg dialog(ctx, 0xFFF0);
  QLineEdit* start = EditOf(&dialog, fq::texts::id::kStartAddress);
  EXPECT_TRUE(start->isEnabled());
  EXPECT_EQ(start->text(), "0000FFF0");
  EXPECT_EQ(EditOf(&dialog, fq::texts::id::kEndAddress)->text(), "0000FFFF");
  EXPECT_EQ(EditOf(&dialog, fq::texts::id::kMaxCounter)->text(), "0");

  start->clear();
  QTest::keyClicks(start, "0000100");
  EXPECT_EQ(messages.beeps_, 0);
  QTest::keyClicks(start, "2");
  EXPECT_EQ(start->text(), "00001000");
  EXPECT_EQ(messages.beeps_, 1);
  EXPECT_EQ(EditOf(&dialog, fq::texts::id::kEndAddress)->text(), "0000100F");
}

// The adapter takes a serial number only at a multiple of 4: OK with the
// serial number on rounds a short address down, beeps and stays open, so
// the user sees the address that will be used. With the serial number
// turned off again the address is not used and OK closes as typed.
TEST_F(OffLineDialogTest, OkRoundsAnUnusableSerialAddressAndStaysOpen) {
  struct Case {
    bool serialEnabled;
    bool closesAtOnce;
    const char* shown;  // the start address box after the first OK
    std::uint32_t stored;
  };
  const Case cases[] = {{true, false, "00001000", 0x1000}, {false, true, "1002", 0x1002}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.serialEnabled);
    // The pass before stored its own values in the context, so both are set again before the
    // dialog reads them.
    ctx.serialEnabled = 1;
    ctx.serialAddress = 0xFFF0;
    messages.beeps_ = 0;
    COffLineModeDlg dialog(ctx, 0xFFF0);
    QLineEdit* start = EditOf(&dialog, fq::texts::id::kStartAddress);
    start->clear();
    // Four digits do not fill the box, so typing alone triggers no rounding and the decision falls
    // to OK.
    QTest::keyClicks(start, "1002");
    ASSERT_EQ(messages.beeps_, 0);
    // The dialog opened with the box checked, so one click turns the serial number off.
    if (!test.serialEnabled)
      qobject_cast<QCheckBox*>(dialog.control(fq::texts::id::kSerialEnabled))->click();

    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, test.closesAtOnce);
    EXPECT_EQ(start->text(), test.shown);
    if (!test.closesAtOnce) {
      EXPECT_EQ(EditOf(&dialog, fq::texts::id::kEndAddress)->text(), "0000100F");
      EXPECT_EQ(messages.beeps_, 1);
      EXPECT_EQ(ctx.serialAddress, 0xFFF0u);  // nothing stored yet
      // The address shown is now a multiple of 4, so nothing is left to correct and the second OK
      // stores 0x1000 and closes.
      dialog.accept();
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
    } else {
      EXPECT_EQ(messages.beeps_, 0);
    }
    EXPECT_EQ(ctx.serialAddress, test.stored);
  }
}

TEST_F(OffLineDialogTest, SerialStringStoredAndShownAgainWithTheEnableRule) {
  {
    // The inner scope destroys this dialog before the next one opens, so the values shown there
    // can only come from the context.
    COffLineModeDlg dialog(ctx, 0xFFF0);
    auto* enabled = qobject_cast<QCheckBox*>(dialog.control(fq::texts::id::kSerialEnabled));
    QLineEdit* string = EditOf(&dialog, fq::texts::id::kSerialString);
    EXPECT_FALSE(string->isEnabled());
    enabled->click();
    EXPECT_TRUE(string->isEnabled());
    QTest::keyClicks(string, "AB");
    // Unchecking disables the serial controls but their values are stored.
    enabled->click();
    EXPECT_FALSE(string->isEnabled());
    EXPECT_FALSE(dialog.control(fq::texts::id::kEndAddress)->isEnabled());
    // setText works whether or not the box is enabled, unlike typed keys.
    EditOf(&dialog, fq::texts::id::kMaxCounter)->setText("12");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // "AB" is stored as 0x41 0x42 and the other ten bytes are filled with 0xFF. The second dialog
  // shows just "AB", so the fill is dropped again on reading.
  const std::array<std::uint8_t, 12> expected = {0x41, 0x42, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(ctx.serialString, expected.data(), 12), 0);
  EXPECT_EQ(ctx.serialEnabled, 0);
  EXPECT_EQ(ctx.maxCounter, 12);

  COffLineModeDlg again(ctx, 0xFFF0);
  EXPECT_EQ(EditOf(&again, fq::texts::id::kSerialString)->text(), "AB");
  EXPECT_EQ(EditOf(&again, fq::texts::id::kMaxCounter)->text(), "12");
}

// The focus leaving the box with `reason`, as the window system reports it.
void Leave(QLineEdit* edit, Qt::FocusReason reason = Qt::TabFocusReason) {
  // The event goes straight to the box, so no visible window or real focus is needed. sendEvent
  // returns after the box has handled it, which lets callers check the text at once.
  QFocusEvent out(QEvent::FocusOut, reason);
  QApplication::sendEvent(edit, &out);
}

// Typing is never interrupted; leaving the box puts it right silently.
TEST_F(OffLineDialogTest, MaxCounterIsPutRightSilentlyWhenTheFocusLeaves) {
  struct Case {
    const char* name;
    std::vector<const char*> typed;  // each typed into an emptied box, then left
    const char* shown;
    int beeps;
    std::uint16_t stored;  // after OK
  };
  // An emptied box falls back to the last number it was left with, or to the opening 37. A
  // corrected value counts as that number: 70000 becomes 65534 with one beep, and emptying the box
  // afterwards brings back 65534 without a second beep.
  const Case cases[] = {
      {"a number stays", {"120"}, "120", 0, 120},
      {"an empty box takes back the opening value", {""}, "37", 0, 37},
      {"an empty box takes back the last number left", {"120", ""}, "120", 0, 120},
      {"above the limit", {"70000"}, "65534", 1, 65534},
      {"above the limit, then emptied", {"70000", ""}, "65534", 1, 65534},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown_.clear();
    messages.beeps_ = 0;
    // OK stores the counter, so the opening value is restored for each case.
    ctx.maxCounter = 37;
    COffLineModeDlg dialog(ctx, 0xFFF0);
    QLineEdit* counter = EditOf(&dialog, fq::texts::id::kMaxCounter);
    for (const char* text : c.typed) {
      counter->clear();
      QTest::keyClicks(counter, text);
      EXPECT_TRUE(messages.shown_.empty());
      Leave(counter);
    }
    EXPECT_EQ(counter->text(), c.shown);
    EXPECT_EQ(messages.beeps_, c.beeps);
    EXPECT_TRUE(messages.shown_.empty());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ctx.maxCounter, c.stored);
  }
}

// Here OK meets the text without a normal leave before it. An empty box gets a message and stays
// empty, instead of taking back its old number; 70000 gets a message, a beep and the limit. In
// both cases the dialog stays open.
TEST_F(OffLineDialogTest, OkShowsTheMaxCounterMessagesAndStaysOpen) {
  struct Case {
    const char* typed;
    const char* message;
    const char* shown;  // afterwards
    int beeps;
  };
  const Case cases[] = {
      {"", "Enter a positive integer.", "", 0},
      {"70000", "Enter an integer between 0 and 65534.", "65534", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.shown_.clear();
    messages.beeps_ = 0;
    COffLineModeDlg dialog(ctx, 0xFFF0);
    QLineEdit* counter = EditOf(&dialog, fq::texts::id::kMaxCounter);
    counter->clear();
    QTest::keyClicks(counter, c.typed);
    // A message box taking the focus is no leaving: the box stays as typed.
    Leave(counter, Qt::ActiveWindowFocusReason);
    EXPECT_EQ(counter->text(), c.typed);
    dialog.accept();
    ASSERT_EQ(messages.shown_.size(), 1u);
    EXPECT_EQ(messages.shown_[0].text, c.message);
    EXPECT_EQ(counter->text(), c.shown);
    EXPECT_EQ(messages.beeps_, c.beeps);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
  }
}

}  // namespace
}  // namespace fq::project
