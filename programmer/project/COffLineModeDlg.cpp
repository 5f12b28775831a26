/*
 * Edits the counter limit and serial number settings held in a target context. The constructor
 * creates the controls, fills them from the context and applies the enable rule. While the user
 * types, the handlers pass the text to the rule functions and put their answers back: a
 * replacement text, a beep, a matching end address. maxCounter_ carries the last accepted counter
 * between the focus check, the check on OK and the final store. accept first settles the start
 * address, then stores the values, then validates the counter, and closes only when both checks
 * pass.
 */
#include "COffLineModeDlg.h"

#include "ApplyTextTable.h"
#include "CEditEx.h"
#include "CTCEdit.h"
#include "Dialog.h"
#include "Fonts.h"
#include "MessageService.h"
#include "OffLineSettings.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

namespace fq::project {

namespace {

using platform::ControlKind;

// Template 130, in tab order. The hexadecimal fields lie on their "0x"
// frames, so each comes after its frame.
const platform::ControlDef kControls[] = {
    {fq::texts::id::kMaxCounterLabel, ControlKind::Label, {10, 10, 50, 8}, "Max Counter"},
    {fq::texts::id::kMaxCounter,
     ControlKind::Edit,
     {10, 20, 41, 12},
     nullptr,
     true,
     &platform::Make<fq::widgets::CTCEdit>},
    {fq::texts::id::kSerialEnabled,
     ControlKind::CheckBox,
     {10, 40, 105, 8},
     "Enable Serial Number"},
    {fq::texts::id::kAutoIncrement,
     ControlKind::CheckBox,
     {10, 54, 105, 8},
     "Auto Increment Number"},
    {fq::texts::id::kSerialStringLabel, ControlKind::Label, {10, 70, 32, 8}, "String"},
    {fq::texts::id::kSerialString, ControlKind::Edit, {10, 80, 62, 14}, nullptr},
    {fq::texts::id::kSerialNumberLabel, ControlKind::Label, {80, 70, 32, 8}, "Number"},
    {0, ControlKind::Label, {80, 80, 62, 14}, "0x"},
    {fq::texts::id::kSerialNumber,
     ControlKind::Edit,
     {90, 82, 51, 12},
     nullptr,
     true,
     &platform::Make<fq::widgets::CEditEx>},
    {fq::texts::id::kStartAddressLabel, ControlKind::Label, {10, 100, 60, 8}, "Start Address"},
    {0, ControlKind::Label, {10, 110, 62, 14}, "0x"},
    {fq::texts::id::kStartAddress,
     ControlKind::Edit,
     {19, 112, 51, 12},
     nullptr,
     true,
     &platform::Make<fq::widgets::CEditEx>},
    {fq::texts::id::kEndAddressLabel, ControlKind::Label, {80, 100, 60, 8}, "End Address"},
    {0, ControlKind::Label, {80, 110, 62, 14}, "0x"},
    {fq::texts::id::kEndAddress,
     ControlKind::Edit,
     {90, 112, 51, 12},
     nullptr,
     true,
     &platform::Make<fq::widgets::CEditEx>},
    {fq::texts::id::kOk, ControlKind::DefaultPushButton, {16, 135, 50, 14}, "OK"},
    {fq::texts::id::kCancel, ControlKind::PushButton, {86, 135, 50, 14}, "Cancel"},
};

QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// maxCounter_ starts with the context's number, so there is an accepted value to hand to the first
// focus check even before the user has typed anything.
COffLineModeDlg::COffLineModeDlg(TargetContext& ctx, std::uint32_t maxStart, QWidget* parent)
    : QDialog(parent), ctx_(ctx), maxStart_(maxStart), maxCounter_(ctx.maxCounter) {
  setFont(platform::DialogFont());
  CreateControls();
  fq::texts::ApplyTextTable(this, fq::texts::OffLineTitle, fq::texts::OffLineTexts);

  // The controls are filled by setChecked and setText, which emit neither clicked nor textEdited.
  // The handlers connected in CreateControls therefore stay silent here, which is why the enable
  // rule is called by hand and the end address is set on its own.
  const OffLineValues values = OffLineValuesFrom(ctx);
  enabled_->setChecked(values.serialEnabled);
  autoIncrement_->setChecked(values.autoIncrement);
  ApplyEnableRule();
  start_->setText(FromUtf8(values.startAddress));
  end_->setText(FromUtf8(values.endAddress));
  number_->setText(FromUtf8(values.serialNumber));
  string_->setText(FromUtf8(values.serialString));
  counter_->setText(FromUtf8(values.maxCounter));
  counter_->setFocus();
}

QWidget* COffLineModeDlg::control(int id) const {
  return platform::FindControl(const_cast<COffLineModeDlg*>(this), id);
}

void COffLineModeDlg::CreateControls() {
  platform::SizeDialog(this, 153, 158);
  platform::CreateControls(this, kControls);
  // The "0x" frames share id 0 and so cannot be told apart by a lookup; they are found by walking
  // the labels. The frame style makes them look like the edit boxes that lie on them.
  for (QLabel* frame : findChildren<QLabel*>()) {
    if (platform::ControlId(frame) == 0) {
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      frame->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }

  counter_ = qobject_cast<fq::widgets::CTCEdit*>(control(fq::texts::id::kMaxCounter));
  counter_->inputMode = fq::widgets::CTCEdit::kDecimal;
  counter_->setAlignment(Qt::AlignCenter);
  number_ = qobject_cast<fq::widgets::CEditEx*>(control(fq::texts::id::kSerialNumber));
  number_->setFrame(false);
  number_->setMaxLength(8);
  start_ = qobject_cast<fq::widgets::CEditEx*>(control(fq::texts::id::kStartAddress));
  start_->setMaxLength(8);
  end_ = qobject_cast<fq::widgets::CEditEx*>(control(fq::texts::id::kEndAddress));
  // The end address is worked out from the start address and never typed, so the box only displays
  // it.
  end_->setReadOnly(true);
  end_->setMaxLength(8);
  enabled_ = qobject_cast<QCheckBox*>(control(fq::texts::id::kSerialEnabled));
  autoIncrement_ = qobject_cast<QCheckBox*>(control(fq::texts::id::kAutoIncrement));
  string_ = qobject_cast<QLineEdit*>(control(fq::texts::id::kSerialString));
  string_->setMaxLength(12);

  connect(enabled_, &QAbstractButton::clicked, this, &COffLineModeDlg::ApplyEnableRule);
  // textEdited reports only the user's typing, so the setText calls in OnStartEdited and in accept
  // do not start this handler again.
  connect(start_, &QLineEdit::textEdited, this, &COffLineModeDlg::OnStartEdited);
  // The box is checked as the focus leaves it, not on each keystroke, so
  // emptying it to type a new number shows nothing.
  counter_->installEventFilter(this);
  // The number part is shown in upper case, as it is stored.
  connect(number_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper != text) {
      // setText moves the cursor to the end, so its place is kept and restored. Typing "a" after
      // the second digit of "1234" gives "12a34" with the cursor at 3; without the restore it
      // would jump to 5 and the next character would land at the end.
      const int cursor = number_->cursorPosition();
      number_->setText(upper);
      number_->setCursorPosition(cursor);
    }
  });
  connect(qobject_cast<QAbstractButton*>(control(fq::texts::id::kOk)), &QAbstractButton::clicked,
          this, &COffLineModeDlg::accept);
  connect(qobject_cast<QAbstractButton*>(control(fq::texts::id::kCancel)),
          &QAbstractButton::clicked, this, &COffLineModeDlg::reject);
}

// The max counter box is left out on purpose of this rule: it stays usable with the serial number
// off. The entries keep their texts while disabled, so switching the check box back on brings them
// back unchanged.
void COffLineModeDlg::ApplyEnableRule() {
  const bool enabled = enabled_->isChecked();
  for (QWidget* widget :
       {static_cast<QWidget*>(autoIncrement_), static_cast<QWidget*>(string_),
        static_cast<QWidget*>(number_), static_cast<QWidget*>(start_), static_cast<QWidget*>(end_)})
    widget->setEnabled(enabled);
}

// Runs on each keystroke. The end address is renewed whether or not the start text was replaced,
// so the two boxes keep matching; the context itself is not touched until OK.
void COffLineModeDlg::OnStartEdited(const QString& text) {
  const StartAddressAnswer answer = StartAddressEdited(text.toStdString(), maxStart_);
  if (answer.replacement)
    start_->setText(FromUtf8(*answer.replacement));
  if (answer.beep)
    platform::Messages().Beep();
  end_->setText(FromUtf8(answer.endAddress));
}

bool COffLineModeDlg::ValidateMaxCounter() {
  const MaxCounterCheck check = CheckMaxCounter(counter_->text().toStdString());
  if (check.valid) {
    maxCounter_ = check.value;
    return true;
  }
  platform::Messages().ShowMessage(this, check.message, std::string(),
                                   platform::MessageIcon::Warning);
  // A replacement goes with the number kMaxCounterLimit, so that box and maxCounter_ change
  // together. The result is still false: the user gets to see the new text and has to press OK
  // again.
  if (check.replacement) {
    counter_->setText(FromUtf8(*check.replacement));
    maxCounter_ = kMaxCounterLimit;
  }
  if (check.beep)
    platform::Messages().Beep();
  counter_->setFocus();
  return false;
}

bool COffLineModeDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == counter_ && event->type() == QEvent::FocusOut) {
    // A message box or another window taking the focus is no leaving.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      OnMaxCounterLeft();
  }
  // The event is only observed, not swallowed: the base class's answer is passed on, so the box
  // still handles its own loss of focus.
  return QDialog::eventFilter(watched, event);
}

// Hands over the last accepted number along with the text, so the rule has a value to fall back
// on. Its answer becomes the new accepted number, and the box is rewritten only when a replacement
// is given.
void COffLineModeDlg::OnMaxCounterLeft() {
  const MaxCounterLeave answer = MaxCounterOnLeave(counter_->text().toStdString(), maxCounter_);
  maxCounter_ = answer.value;
  if (answer.replacement)
    counter_->setText(FromUtf8(*answer.replacement));
  if (answer.beep)
    platform::Messages().Beep();
}

void COffLineModeDlg::accept() {
  // With the serial number off the address boxes are disabled, so their contents must not keep the
  // dialog open.
  if (enabled_->isChecked()) {
    // Closing with an address the adapter refuses would only end in its
    // "Program off-line info failed !"; show the usable one instead.
    const StartAddressAnswer answer = StartAddressOnOk(start_->text().toStdString(), maxStart_);
    // This return comes before anything is stored, so the context is still as it was. The end
    // address is set here because setText does not trigger OnStartEdited.
    if (answer.replacement) {
      start_->setText(FromUtf8(*answer.replacement));
      end_->setText(FromUtf8(answer.endAddress));
      if (answer.beep)
        platform::Messages().Beep();
      start_->setFocus();
      return;
    }
  }
  // The end address and counter texts are not filled in: the first follows from the start address,
  // and the counter is passed as a number beside the values.
  OffLineValues values;
  values.serialEnabled = enabled_->isChecked();
  values.autoIncrement = autoIncrement_->isChecked();
  values.startAddress = start_->text().toStdString();
  values.serialNumber = number_->text().toStdString();
  values.serialString = string_->text().toStdString();
  StoreOffLineValues(ctx_, values, maxCounter_);
  if (!ValidateMaxCounter())
    return;
  // StoreOffLineValues ran with the number accepted earlier; ValidateMaxCounter may since have
  // taken a newer one from the box, so it is written again here.
  ctx_.maxCounter = maxCounter_;
  QDialog::accept();
}

}  // namespace fq::project
