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
#include <QLabel>
#include <QLineEdit>

namespace {

using platform::ControlKind;

// Template 130, in tab order. The hexadecimal fields lie on their "0x"
// frames, so each comes after its frame.
const platform::ControlDef kControls[] = {
    {fq::id::kMaxCounterLabel, ControlKind::Label, {10, 10, 50, 8}, "Max Counter"},
    {fq::id::kMaxCounter,
     ControlKind::Edit,
     {10, 20, 41, 12},
     nullptr,
     true,
     &platform::Make<CTCEdit>},
    {fq::id::kSerialEnabled, ControlKind::CheckBox, {10, 40, 105, 8}, "Enable Serial Number"},
    {fq::id::kAutoIncrement, ControlKind::CheckBox, {10, 54, 105, 8}, "Auto Increment Number"},
    {fq::id::kSerialStringLabel, ControlKind::Label, {10, 70, 32, 8}, "String"},
    {fq::id::kSerialString, ControlKind::Edit, {10, 80, 62, 14}, nullptr},
    {fq::id::kSerialNumberLabel, ControlKind::Label, {80, 70, 32, 8}, "Number"},
    {0, ControlKind::Label, {80, 80, 62, 14}, "0x"},
    {fq::id::kSerialNumber,
     ControlKind::Edit,
     {90, 82, 51, 12},
     nullptr,
     true,
     &platform::Make<CEditEx>},
    {fq::id::kStartAddressLabel, ControlKind::Label, {10, 100, 60, 8}, "Start Address"},
    {0, ControlKind::Label, {10, 110, 62, 14}, "0x"},
    {fq::id::kStartAddress,
     ControlKind::Edit,
     {19, 112, 51, 12},
     nullptr,
     true,
     &platform::Make<CEditEx>},
    {fq::id::kEndAddressLabel, ControlKind::Label, {80, 100, 60, 8}, "End Address"},
    {0, ControlKind::Label, {80, 110, 62, 14}, "0x"},
    {fq::id::kEndAddress,
     ControlKind::Edit,
     {90, 112, 51, 12},
     nullptr,
     true,
     &platform::Make<CEditEx>},
    {fq::id::kOk, ControlKind::DefaultPushButton, {16, 135, 50, 14}, "OK"},
    {fq::id::kCancel, ControlKind::PushButton, {86, 135, 50, 14}, "Cancel"},
};

QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

COffLineModeDlg::COffLineModeDlg(TargetContext& ctx, std::uint32_t maxStart, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_maxStart(maxStart), m_maxCounter(ctx.maxCounter) {
  setFont(platform::DialogFont());
  CreateControls();
  fq::ApplyTextTable(this, fq::OffLineTitle, fq::OffLineTexts);

  const fq::OffLineValues values = fq::OffLineValuesFrom(ctx);
  m_enabled->setChecked(values.serialEnabled);
  m_autoIncrement->setChecked(values.autoIncrement);
  ApplyEnableRule();
  m_start->setText(FromUtf8(values.startAddress));
  m_end->setText(FromUtf8(values.endAddress));
  m_number->setText(FromUtf8(values.serialNumber));
  m_string->setText(FromUtf8(values.serialString));
  m_counter->setText(FromUtf8(values.maxCounter));
  m_counter->setFocus();
}

QWidget* COffLineModeDlg::control(int id) const {
  return platform::FindControl(const_cast<COffLineModeDlg*>(this), id);
}

void COffLineModeDlg::CreateControls() {
  platform::SizeDialog(this, 153, 158);
  platform::CreateControls(this, kControls);
  for (QLabel* frame : findChildren<QLabel*>()) {
    if (platform::ControlId(frame) == 0) {
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      frame->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }

  m_counter = qobject_cast<CTCEdit*>(control(fq::id::kMaxCounter));
  m_counter->inputMode = CTCEdit::kDecimal;
  m_counter->setAlignment(Qt::AlignCenter);
  m_number = qobject_cast<CEditEx*>(control(fq::id::kSerialNumber));
  m_number->setFrame(false);
  m_number->setMaxLength(8);
  m_start = qobject_cast<CEditEx*>(control(fq::id::kStartAddress));
  m_start->setMaxLength(8);
  m_end = qobject_cast<CEditEx*>(control(fq::id::kEndAddress));
  m_end->setReadOnly(true);
  m_end->setMaxLength(8);
  m_enabled = qobject_cast<QCheckBox*>(control(fq::id::kSerialEnabled));
  m_autoIncrement = qobject_cast<QCheckBox*>(control(fq::id::kAutoIncrement));
  m_string = qobject_cast<QLineEdit*>(control(fq::id::kSerialString));
  m_string->setMaxLength(12);

  connect(m_enabled, &QAbstractButton::clicked, this, &COffLineModeDlg::ApplyEnableRule);
  connect(m_start, &QLineEdit::textEdited, this, &COffLineModeDlg::OnStartEdited);
  connect(m_counter, &QLineEdit::textEdited, this, &COffLineModeDlg::OnMaxCounterEdited);
  // The number part is shown in upper case, as it is stored.
  connect(m_number, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper != text) {
      const int cursor = m_number->cursorPosition();
      m_number->setText(upper);
      m_number->setCursorPosition(cursor);
    }
  });
  connect(qobject_cast<QAbstractButton*>(control(fq::id::kOk)), &QAbstractButton::clicked, this,
          &COffLineModeDlg::accept);
  connect(qobject_cast<QAbstractButton*>(control(fq::id::kCancel)), &QAbstractButton::clicked, this,
          &COffLineModeDlg::reject);
}

void COffLineModeDlg::ApplyEnableRule() {
  const bool enabled = m_enabled->isChecked();
  for (QWidget* widget : {static_cast<QWidget*>(m_autoIncrement), static_cast<QWidget*>(m_string),
                          static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_start),
                          static_cast<QWidget*>(m_end)})
    widget->setEnabled(enabled);
}

void COffLineModeDlg::OnStartEdited(const QString& text) {
  const fq::StartAddressAnswer answer = fq::StartAddressEdited(text.toStdString(), m_maxStart);
  if (answer.replacement)
    m_start->setText(FromUtf8(*answer.replacement));
  if (answer.beep)
    platform::Messages().Beep();
  m_end->setText(FromUtf8(answer.endAddress));
}

bool COffLineModeDlg::ValidateMaxCounter() {
  const fq::MaxCounterCheck check = fq::CheckMaxCounter(m_counter->text().toStdString());
  if (check.valid) {
    m_maxCounter = check.value;
    return true;
  }
  platform::Messages().ShowMessage(this, check.message, std::string(),
                                   platform::MessageIcon::Warning);
  if (check.replacement) {
    m_counter->setText(FromUtf8(*check.replacement));
    m_maxCounter = fq::kMaxCounterLimit;
  }
  if (check.beep)
    platform::Messages().Beep();
  m_counter->setFocus();
  return false;
}

void COffLineModeDlg::OnMaxCounterEdited(const QString&) {
  ValidateMaxCounter();
}

void COffLineModeDlg::accept() {
  fq::OffLineValues values;
  values.serialEnabled = m_enabled->isChecked();
  values.autoIncrement = m_autoIncrement->isChecked();
  values.startAddress = m_start->text().toStdString();
  values.serialNumber = m_number->text().toStdString();
  values.serialString = m_string->text().toStdString();
  fq::StoreOffLineValues(m_ctx, values, m_maxCounter);
  if (!ValidateMaxCounter())
    return;
  m_ctx.maxCounter = m_maxCounter;
  QDialog::accept();
}
