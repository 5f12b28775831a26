#include "CGenerateFormDlg.h"

#include "ApplyTextTable.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace {

using platform::ControlKind;

const platform::ControlDef kControls[] = {
    {CGenerateFormDlg::kQuestion, ControlKind::Label, {13, 8, 169, 27}, nullptr},
    {CGenerateFormDlg::kToLabel, ControlKind::Label, {15, 40, 36, 8}, "To :"},
    {CGenerateFormDlg::kTo, ControlKind::Edit, {54, 38, 107, 12}, nullptr},
    {CGenerateFormDlg::kFromLabel, ControlKind::Label, {15, 54, 36, 8}, "From :"},
    {CGenerateFormDlg::kFrom, ControlKind::Edit, {54, 52, 107, 12}, nullptr},
    {CGenerateFormDlg::kPartNoLabel, ControlKind::Label, {11, 68, 40, 8}, "Part No :"},
    {CGenerateFormDlg::kPartNo, ControlKind::Edit, {54, 66, 107, 12}, nullptr},
    {CGenerateFormDlg::kOk, ControlKind::DefaultPushButton, {42, 85, 50, 14}, "OK"},
    {CGenerateFormDlg::kCancel, ControlKind::PushButton, {104, 85, 50, 14}, "Cancel"},
};

}  // namespace

CGenerateFormDlg::CGenerateFormDlg(QWidget* parent) : QDialog(parent) {
  setFont(platform::DialogFont());
  platform::SizeDialog(this, 195, 106);
  platform::CreateControls(this, kControls);
  fq::ApplyTextTable(this, fq::RequestQuestionTitle, fq::RequestQuestionTexts);
  auto* question = qobject_cast<QLabel*>(platform::FindControl(this, kQuestion));
  question->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  question->setWordWrap(true);
  for (int id : {kToLabel, kFromLabel, kPartNoLabel})
    qobject_cast<QLabel*>(platform::FindControl(this, id))->setAlignment(Qt::AlignRight);
  for (int id : {kTo, kFrom, kPartNo})
    edit(id)->setMaxLength(kMaxCharacters);
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, kOk)),
          &QAbstractButton::clicked, this, &CGenerateFormDlg::accept);
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, kCancel)),
          &QAbstractButton::clicked, this, &CGenerateFormDlg::reject);
}

QLineEdit* CGenerateFormDlg::edit(int id) const {
  return qobject_cast<QLineEdit*>(platform::FindControl(const_cast<CGenerateFormDlg*>(this), id));
}

void CGenerateFormDlg::accept() {
  m_fields.to = edit(kTo)->text().toStdString();
  m_fields.from = edit(kFrom)->text().toStdString();
  m_fields.partNo = edit(kPartNo)->text().toStdString();
  QDialog::accept();
}
