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
using D = COffLineModeDlg;

// Template 130 without its three hexadecimal fields and the counter, which
// are placed apart over their "0x" frames.
const platform::ControlDef kControls[] = {
    {D::kMaxCounterLabel, ControlKind::Label, {10, 10, 50, 8}, "Max Counter"},
    {D::kSerialEnabled, ControlKind::CheckBox, {10, 40, 105, 8}, "Enable Serial Number"},
    {D::kAutoIncrement, ControlKind::CheckBox, {10, 54, 105, 8}, "Auto Increment Number"},
    {D::kStringLabel, ControlKind::Label, {10, 70, 32, 8}, "String"},
    {D::kString, ControlKind::Edit, {10, 80, 62, 14}, nullptr},
    {D::kNumberLabel, ControlKind::Label, {80, 70, 32, 8}, "Number"},
    {0, ControlKind::Label, {80, 80, 62, 14}, "0x"},
    {D::kStartLabel, ControlKind::Label, {10, 100, 60, 8}, "Start Address"},
    {0, ControlKind::Label, {10, 110, 62, 14}, "0x"},
    {D::kEndLabel, ControlKind::Label, {80, 100, 60, 8}, "End Address"},
    {0, ControlKind::Label, {80, 110, 62, 14}, "0x"},
    {D::kOk, ControlKind::DefaultPushButton, {16, 135, 50, 14}, "OK"},
    {D::kCancel, ControlKind::PushButton, {86, 135, 50, 14}, "Cancel"},
};
constexpr platform::DuRect kCounterRect{10, 20, 41, 12};
constexpr platform::DuRect kNumberRect{90, 82, 51, 12};
constexpr platform::DuRect kStartRect{19, 112, 51, 12};
constexpr platform::DuRect kEndRect{90, 112, 51, 12};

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

  m_counter = new CTCEdit(this);
  m_counter->inputMode = CTCEdit::kDecimal;
  m_counter->setAlignment(Qt::AlignCenter);
  platform::SetControlId(m_counter, kMaxCounter);
  platform::PlaceControl(m_counter, kCounterRect);

  m_number = new CEditEx(this);
  m_number->setFrame(false);
  m_number->setMaxLength(8);
  platform::SetControlId(m_number, kNumber);
  platform::PlaceControl(m_number, kNumberRect);

  m_start = new CEditEx(this);
  m_start->setMaxLength(8);
  platform::SetControlId(m_start, kStart);
  platform::PlaceControl(m_start, kStartRect);

  m_end = new CEditEx(this);
  m_end->setReadOnly(true);
  m_end->setMaxLength(8);
  platform::SetControlId(m_end, kEnd);
  platform::PlaceControl(m_end, kEndRect);

  m_enabled = qobject_cast<QCheckBox*>(control(kSerialEnabled));
  m_autoIncrement = qobject_cast<QCheckBox*>(control(kAutoIncrement));
  m_string = qobject_cast<QLineEdit*>(control(kString));
  m_string->setMaxLength(12);

  setTabOrder(m_counter, m_enabled);
  setTabOrder(m_autoIncrement, m_string);
  setTabOrder(m_string, m_number);
  setTabOrder(m_number, m_start);
  setTabOrder(m_start, m_end);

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
  connect(qobject_cast<QAbstractButton*>(control(kOk)), &QAbstractButton::clicked, this,
          &COffLineModeDlg::accept);
  connect(qobject_cast<QAbstractButton*>(control(kCancel)), &QAbstractButton::clicked, this,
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
