/*
 * Puts a question to the user together with three text entries. The constructor creates the
 * controls from a table and then adjusts them by id, and edit() is the one way to reach an entry,
 * both here and from outside. The entries are read once, in accept; until then, and after a
 * cancel, fields() holds its initial values.
 */
#include "CGenerateFormDlg.h"

#include "ApplyTextTable.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace fq::project {

namespace {

using platform::ControlKind;

const platform::ControlDef kControls[] = {
    {fq::texts::id::kFormQuestion, ControlKind::Label, {13, 8, 169, 27}, nullptr},
    {fq::texts::id::kFormToLabel, ControlKind::Label, {15, 40, 36, 8}, "To :"},
    {fq::texts::id::kFormTo, ControlKind::Edit, {54, 38, 107, 12}, nullptr},
    {fq::texts::id::kFormFromLabel, ControlKind::Label, {15, 54, 36, 8}, "From :"},
    {fq::texts::id::kFormFrom, ControlKind::Edit, {54, 52, 107, 12}, nullptr},
    {fq::texts::id::kFormPartNoLabel, ControlKind::Label, {11, 68, 40, 8}, "Part No :"},
    {fq::texts::id::kFormPartNo, ControlKind::Edit, {54, 66, 107, 12}, nullptr},
    {fq::texts::id::kOk, ControlKind::DefaultPushButton, {42, 85, 50, 14}, "OK"},
    {fq::texts::id::kCancel, ControlKind::PushButton, {104, 85, 50, 14}, "Cancel"},
};

}  // namespace

CGenerateFormDlg::CGenerateFormDlg(QWidget* parent) : QDialog(parent) {
  setFont(platform::DialogFont());
  platform::SizeDialog(this, 195, 106);
  platform::CreateControls(this, kControls);
  fq::texts::ApplyTextTable(this, fq::texts::RequestQuestionTitle, fq::texts::RequestQuestionTexts);
  // Alignment and word wrap are not part of the control table, so they are set once the label
  // exists; without the wrap a long question would stay on one line and be cut off at the label's
  // width.
  auto* question = qobject_cast<QLabel*>(platform::FindControl(this, fq::texts::id::kFormQuestion));
  question->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  question->setWordWrap(true);
  for (int id : {fq::texts::id::kFormToLabel, fq::texts::id::kFormFromLabel,
                 fq::texts::id::kFormPartNoLabel})
    qobject_cast<QLabel*>(platform::FindControl(this, id))->setAlignment(Qt::AlignRight);
  for (int id : {fq::texts::id::kFormTo, fq::texts::id::kFormFrom, fq::texts::id::kFormPartNo})
    edit(id)->setMaxLength(kMaxCharacters);
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, fq::texts::id::kOk)),
          &QAbstractButton::clicked, this, &CGenerateFormDlg::accept);
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, fq::texts::id::kCancel)),
          &QAbstractButton::clicked, this, &CGenerateFormDlg::reject);
}

// The lookup runs anew on each call, as no pointer is kept. An id that belongs to another kind of
// control, such as a label, gives nullptr, so callers must pass one of the three entry ids.
QLineEdit* CGenerateFormDlg::edit(int id) const {
  return qobject_cast<QLineEdit*>(platform::FindControl(const_cast<CGenerateFormDlg*>(this), id));
}

// The three texts are copied before QDialog::accept ends the modal run, so the caller can read
// fields() as soon as exec returns.
void CGenerateFormDlg::accept() {
  fields_.to = edit(fq::texts::id::kFormTo)->text().toStdString();
  fields_.from = edit(fq::texts::id::kFormFrom)->text().toStdString();
  fields_.partNo = edit(fq::texts::id::kFormPartNo)->text().toStdString();
  QDialog::accept();
}

}  // namespace fq::project
