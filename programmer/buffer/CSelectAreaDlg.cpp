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

// Template 138, in tab order. The address field is a CEditEx placed apart.
const platform::ControlDef kControls[] = {
    {CSelectAreaDlg::kCodeArea, ControlKind::RadioButton, {10, 10, 60, 8}, "AP (Code)"},
    {CSelectAreaDlg::kDataArea, ControlKind::RadioButton, {10, 24, 60, 8}, "IAP (Data)"},
    {CSelectAreaDlg::kAddressLabel, ControlKind::Label, {20, 39, 41, 8}, "Address : 0x"},
    {CSelectAreaDlg::kClearBuffer, ControlKind::CheckBox, {10, 52, 84, 8}, "Clear code buffer"},
    {0, ControlKind::GroupBox, {5, 65, 102, 27}, nullptr},
    {CSelectAreaDlg::kFillUnused,
     ControlKind::CheckBox,
     {10, 65, 83, 8},
     "Fill in unused bytes(&I)"},
    {CSelectAreaDlg::kFill00, ControlKind::RadioButton, {20, 78, 20, 8}, "&00"},
    {CSelectAreaDlg::kFillFF, ControlKind::RadioButton, {64, 78, 20, 9}, "&FF"},
    {CSelectAreaDlg::kOk, ControlKind::DefaultPushButton, {5, 96, 50, 14}, "OK"},
    {CSelectAreaDlg::kCancel, ControlKind::PushButton, {58, 96, 50, 14}, "Cancel"},
};
constexpr platform::DuRect kAddressRect{64, 37, 44, 12};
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
  m_address = new CEditEx(this);
  platform::SetControlId(m_address, kAddress);
  platform::PlaceControl(m_address, kAddressRect);
  m_address->setMaxLength(8);
  setTabOrder(button(kDataArea), m_address);

  // Each pair of radio buttons is a group of its own.
  auto* area = new QButtonGroup(this);
  area->addButton(button(kCodeArea));
  area->addButton(button(kDataArea));
  auto* fill = new QButtonGroup(this);
  fill->addButton(button(kFill00));
  fill->addButton(button(kFillFF));
}

void CSelectAreaDlg::ConnectHandlers() {
  connect(button(kCodeArea), &QAbstractButton::clicked, this, [this] {
    m_model.ChooseCodeArea();
    ShowModel();
  });
  connect(button(kDataArea), &QAbstractButton::clicked, this, [this] {
    m_model.ChooseDataArea();
    ShowModel();
  });
  connect(button(kClearBuffer), &QAbstractButton::clicked, this, [this](bool checked) {
    m_model.SetClearBuffer(checked);
    ShowModel();
  });
  connect(button(kFillUnused), &QAbstractButton::clicked, this, [this](bool checked) {
    m_model.SetFillUnused(checked);
    ShowModel();
  });
  connect(button(kFill00), &QAbstractButton::clicked, this, [this] {
    m_model.ChooseFillByte(0x00);
    ShowModel();
  });
  connect(button(kFillFF), &QAbstractButton::clicked, this, [this] {
    m_model.ChooseFillByte(0xFF);
    ShowModel();
  });
  connect(button(kOk), &QAbstractButton::clicked, this, &CSelectAreaDlg::accept);
  connect(button(kCancel), &QAbstractButton::clicked, this, &CSelectAreaDlg::reject);
}

void CSelectAreaDlg::ShowModel() {
  button(kCodeArea)->setChecked(!m_model.dataArea());
  button(kDataArea)->setChecked(m_model.dataArea());
  m_address->setEnabled(m_model.addressEnabled());
  button(kClearBuffer)->setChecked(m_model.clearBuffer());
  button(kFillUnused)->setChecked(m_model.fillUnused());
  button(kFillUnused)->setEnabled(m_model.fillUnusedEnabled());
  button(kFill00)->setChecked(m_model.fillByte() == 0x00);
  button(kFillFF)->setChecked(m_model.fillByte() != 0x00);
  button(kFill00)->setEnabled(m_model.fillValueEnabled());
  button(kFillFF)->setEnabled(m_model.fillValueEnabled());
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
