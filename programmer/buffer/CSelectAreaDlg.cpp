#include "CSelectAreaDlg.h"

#include "ApplyTextTable.h"
#include "CEditEx.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace {

using platform::ControlKind;

// Template 138, in tab order.
const platform::ControlDef kControls[] = {
    {fq::id::kCodeArea, ControlKind::RadioButton, {10, 10, 60, 8}, "AP (Code)"},
    {fq::id::kDataArea, ControlKind::RadioButton, {10, 24, 60, 8}, "IAP (Data)"},
    {fq::id::kAddressLabel, ControlKind::Label, {20, 39, 41, 8}, "Address : 0x"},
    {fq::id::kAddress,
     ControlKind::Edit,
     {64, 37, 44, 12},
     nullptr,
     true,
     &platform::Make<CEditEx>},
    {fq::id::kClearBuffer, ControlKind::CheckBox, {10, 52, 84, 8}, "Clear code buffer"},
    {0, ControlKind::GroupBox, {5, 65, 102, 27}, nullptr},
    {fq::id::kAreaFillUnused, ControlKind::CheckBox, {10, 65, 83, 8}, "Fill in unused bytes(&I)"},
    {fq::id::kAreaFill00, ControlKind::RadioButton, {20, 78, 20, 8}, "&00"},
    {fq::id::kAreaFillFF, ControlKind::RadioButton, {64, 78, 20, 9}, "&FF"},
    {fq::id::kOk, ControlKind::DefaultPushButton, {5, 96, 50, 14}, "OK"},
    {fq::id::kCancel, ControlKind::PushButton, {58, 96, 50, 14}, "Cancel"},
};
constexpr int kDialogWidth = 115;
constexpr int kDialogHeight = 117;

}  // namespace

CSelectAreaDlg::CSelectAreaDlg(const fq::InsertAreaRequest& request, QWidget* parent)
    : QDialog(parent), m_model(request) {
  setFont(platform::DialogFont());
  CreateControls();
  fq::ApplyTextTable(this, fq::SelectAreaTitle,
                     m_model.codeOnly() ? fq::SelectAreaTextsA : fq::SelectAreaTextsB);
  m_address->SetHexValue(m_model.defaultAddress());
  ConnectHandlers();
  ShowModel();
}

QAbstractButton* CSelectAreaDlg::button(int id) const {
  return qobject_cast<QAbstractButton*>(
      platform::FindControl(const_cast<CSelectAreaDlg*>(this), id));
}

void CSelectAreaDlg::CreateControls() {
  platform::SizeDialog(this, kDialogWidth, kDialogHeight);
  platform::CreateControls(this, kControls);
  m_address = qobject_cast<CEditEx*>(platform::FindControl(this, fq::id::kAddress));
  m_address->setMaxLength(8);

  // Each pair of radio buttons is a group of its own.
  auto* area = new QButtonGroup(this);
  area->addButton(button(fq::id::kCodeArea));
  area->addButton(button(fq::id::kDataArea));
  auto* fill = new QButtonGroup(this);
  fill->addButton(button(fq::id::kAreaFill00));
  fill->addButton(button(fq::id::kAreaFillFF));
}

void CSelectAreaDlg::ConnectHandlers() {
  connect(button(fq::id::kCodeArea), &QAbstractButton::clicked, this, [this] {
    m_model.ChooseCodeArea();
    ShowModel();
  });
  connect(button(fq::id::kDataArea), &QAbstractButton::clicked, this, [this] {
    m_model.ChooseDataArea();
    ShowModel();
  });
  connect(button(fq::id::kClearBuffer), &QAbstractButton::clicked, this, [this](bool checked) {
    m_model.SetClearBuffer(checked);
    ShowModel();
  });
  connect(button(fq::id::kAreaFillUnused), &QAbstractButton::clicked, this, [this](bool checked) {
    m_model.SetFillUnused(checked);
    ShowModel();
  });
  connect(button(fq::id::kAreaFill00), &QAbstractButton::clicked, this, [this] {
    m_model.ChooseFillByte(0x00);
    ShowModel();
  });
  connect(button(fq::id::kAreaFillFF), &QAbstractButton::clicked, this, [this] {
    m_model.ChooseFillByte(0xFF);
    ShowModel();
  });
  connect(button(fq::id::kOk), &QAbstractButton::clicked, this, &CSelectAreaDlg::accept);
  connect(button(fq::id::kCancel), &QAbstractButton::clicked, this, &CSelectAreaDlg::reject);
}

void CSelectAreaDlg::ShowModel() {
  button(fq::id::kCodeArea)->setChecked(!m_model.dataArea());
  button(fq::id::kDataArea)->setChecked(m_model.dataArea());
  m_address->setEnabled(m_model.addressEnabled());
  button(fq::id::kClearBuffer)->setChecked(m_model.clearBuffer());
  button(fq::id::kAreaFillUnused)->setChecked(m_model.fillUnused());
  button(fq::id::kAreaFillUnused)->setEnabled(m_model.fillUnusedEnabled());
  button(fq::id::kAreaFill00)->setChecked(m_model.fillByte() == 0x00);
  button(fq::id::kAreaFillFF)->setChecked(m_model.fillByte() != 0x00);
  button(fq::id::kAreaFill00)->setEnabled(m_model.fillValueEnabled());
  button(fq::id::kAreaFillFF)->setEnabled(m_model.fillValueEnabled());
}

void CSelectAreaDlg::accept() {
  m_choice = m_model.Accept(m_address->GetHexValue());
  QDialog::accept();
}

std::optional<fq::InsertAreaChoice> DialogInsertAreaChooser::Choose(
    const fq::InsertAreaRequest& request) {
  CSelectAreaDlg dialog(request, m_parent);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.choice();
}
