/*
 * Asks for one short text and keeps it for the caller. The constructor builds the controls from a
 * table, then finds them by id to set them up and connect the buttons. The text leaves the entry
 * only through accept, so after a cancel the result is still the empty string.
 */
#include "CCustomerSettingDlg.h"

#include "ApplyTextTable.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace fq::project {

namespace {

using platform::ControlKind;

const platform::ControlDef kControls[] = {
    {fq::texts::id::kCustomerLabel, ControlKind::Label, {10, 10, 54, 8}, "Customer String"},
    {fq::texts::id::kCustomerString, ControlKind::Edit, {67, 8, 120, 12}, nullptr},
    {fq::texts::id::kOk, ControlKind::DefaultPushButton, {43, 28, 50, 14}, "OK"},
    {fq::texts::id::kCancel, ControlKind::PushButton, {107, 28, 50, 14}, "Cancel"},
};

}  // namespace

CCustomerSettingDlg::CCustomerSettingDlg(QWidget* parent) : QDialog(parent) {
  setFont(platform::DialogFont());
  platform::SizeDialog(this, 199, 49);
  platform::CreateControls(this, kControls);
  fq::texts::ApplyTextTable(this, fq::texts::CustomerStringTitle, fq::texts::CustomerStringTexts);
  edit_ = qobject_cast<QLineEdit*>(platform::FindControl(this, fq::texts::id::kCustomerString));
  // Qt counts this limit in UTF-16 units, while the result is UTF-8, so 16 accented letters of two
  // bytes each give 32 bytes.
  edit_->setMaxLength(kMaxCharacters);
  edit_->setFocus();
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, fq::texts::id::kOk)),
          &QAbstractButton::clicked, this, &CCustomerSettingDlg::accept);
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, fq::texts::id::kCancel)),
          &QAbstractButton::clicked, this, &CCustomerSettingDlg::reject);
}

void CCustomerSettingDlg::accept() {
  text_ = edit_->text().toStdString();
  QDialog::accept();
}

}  // namespace fq::project
