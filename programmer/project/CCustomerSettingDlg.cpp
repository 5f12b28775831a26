#include "CCustomerSettingDlg.h"

#include "ApplyTextTable.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

using platform::ControlKind;

const platform::ControlDef kControls[] = {
    {CCustomerSettingDlg::kLabel, ControlKind::Label, {10, 10, 54, 8}, "Customer String"},
    {CCustomerSettingDlg::kEdit, ControlKind::Edit, {67, 8, 120, 12}, nullptr},
    {CCustomerSettingDlg::kOk, ControlKind::DefaultPushButton, {43, 28, 50, 14}, "OK"},
    {CCustomerSettingDlg::kCancel, ControlKind::PushButton, {107, 28, 50, 14}, "Cancel"},
};

}  // namespace

CCustomerSettingDlg::CCustomerSettingDlg(QWidget* parent) : QDialog(parent) {
  setFont(platform::DialogFont());
  platform::SizeDialog(this, 199, 49);
  platform::CreateControls(this, kControls);
  fq::ApplyTextTable(this, fq::CustomerStringTitle, fq::CustomerStringTexts);
  m_edit = qobject_cast<QLineEdit*>(platform::FindControl(this, kEdit));
  m_edit->setMaxLength(kMaxCharacters);
  m_edit->setFocus();
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, kOk)),
          &QAbstractButton::clicked, this, &CCustomerSettingDlg::accept);
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, kCancel)),
          &QAbstractButton::clicked, this, &CCustomerSettingDlg::reject);
}

void CCustomerSettingDlg::accept() {
  m_text = m_edit->text().toStdString();
  QDialog::accept();
}
