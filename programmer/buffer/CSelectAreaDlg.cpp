/*
 * Asks where a file's bytes should go and how to fill around them, then returns the answer or
 * nothing if the user cancels. The rules sit in model_: each click changes the model, and
 * ShowModel() then rewrites the controls from it, so the widgets hold no decisions of their own.
 * The typed address is the exception, staying in its field until accept() passes it to the model.
 * Choose() wraps one modal run of this for the caller.
 */
#include "CSelectAreaDlg.h"

#include "ApplyTextTable.h"
#include "CEditEx.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace fq::buffer {

namespace {

using platform::ControlKind;

// Template 138, in tab order.
const platform::ControlDef kControls[] = {
    {fq::texts::id::kCodeArea, ControlKind::RadioButton, {10, 10, 60, 8}, "AP (Code)"},
    {fq::texts::id::kDataArea, ControlKind::RadioButton, {10, 24, 60, 8}, "IAP (Data)"},
    {fq::texts::id::kAddressLabel, ControlKind::Label, {20, 39, 41, 8}, "Address : 0x"},
    {fq::texts::id::kAddress,
     ControlKind::Edit,
     {64, 37, 44, 12},
     nullptr,
     true,
     &platform::Make<fq::widgets::CEditEx>},
    {fq::texts::id::kClearBuffer, ControlKind::CheckBox, {10, 52, 84, 8}, "Clear code buffer"},
    {0, ControlKind::GroupBox, {5, 65, 102, 27}, nullptr},
    {fq::texts::id::kAreaFillUnused,
     ControlKind::CheckBox,
     {10, 65, 90, 8},
     "Fill in unused bytes(&I)"},
    {fq::texts::id::kAreaFill00, ControlKind::RadioButton, {20, 78, 26, 8}, "&00"},
    {fq::texts::id::kAreaFillFF, ControlKind::RadioButton, {64, 78, 26, 9}, "&FF"},
    {fq::texts::id::kOk, ControlKind::DefaultPushButton, {5, 96, 50, 14}, "OK"},
    {fq::texts::id::kCancel, ControlKind::PushButton, {58, 96, 50, 14}, "Cancel"},
};
// The size leaves a margin of 7 after the Cancel button: 58 + 50 + 7 = 115 across and 96 + 14 + 7
// = 117 down.
constexpr int kDialogWidth = 115;
constexpr int kDialogHeight = 117;

}  // namespace

// The controls must exist before texts and values are put in them. The model picks one of two
// caption sets through codeOnly() and supplies the first address; ShowModel() comes last to bring
// the buttons to the model's starting state.
CSelectAreaDlg::CSelectAreaDlg(const InsertAreaRequest& request, QWidget* parent)
    : QDialog(parent), model_(request) {
  setFont(platform::DialogFont());
  CreateControls();
  fq::texts::ApplyTextTable(
      this, fq::texts::SelectAreaTitle,
      model_.codeOnly() ? fq::texts::SelectAreaTextsA : fq::texts::SelectAreaTextsB);
  address_->SetHexValue(model_.defaultAddress());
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
  address_ =
      qobject_cast<fq::widgets::CEditEx*>(platform::FindControl(this, fq::texts::id::kAddress));
  // Eight hex digits are the most a 32-bit address needs.
  address_->setMaxLength(8);

  // Each pair of radio buttons is a group of its own.
  auto* area = new QButtonGroup(this);
  area->addButton(button(fq::texts::id::kCodeArea));
  area->addButton(button(fq::texts::id::kDataArea));
  // Radio buttons under one parent exclude each other by default, so without separate groups a
  // click on 00 or FF would uncheck the chosen area.
  auto* fill = new QButtonGroup(this);
  fill->addButton(button(fq::texts::id::kAreaFill00));
  fill->addButton(button(fq::texts::id::kAreaFillFF));
}

// Every choice follows the same path, from the click to the model and back through ShowModel().
// There is no loop, because setChecked() does not send clicked.
void CSelectAreaDlg::ConnectHandlers() {
  connect(button(fq::texts::id::kCodeArea), &QAbstractButton::clicked, this, [this] {
    model_.ChooseCodeArea();
    ShowModel();
  });
  connect(button(fq::texts::id::kDataArea), &QAbstractButton::clicked, this, [this] {
    model_.ChooseDataArea();
    ShowModel();
  });
  // The box has already flipped when this runs, and checked is its new state; ShowModel() then
  // sets it to whatever the model holds.
  connect(button(fq::texts::id::kClearBuffer), &QAbstractButton::clicked, this,
          [this](bool checked) {
            model_.SetClearBuffer(checked);
            ShowModel();
          });
  connect(button(fq::texts::id::kAreaFillUnused), &QAbstractButton::clicked, this,
          [this](bool checked) {
            model_.SetFillUnused(checked);
            ShowModel();
          });
  connect(button(fq::texts::id::kAreaFill00), &QAbstractButton::clicked, this, [this] {
    model_.ChooseFillByte(0x00);
    ShowModel();
  });
  connect(button(fq::texts::id::kAreaFillFF), &QAbstractButton::clicked, this, [this] {
    model_.ChooseFillByte(0xFF);
    ShowModel();
  });
  connect(button(fq::texts::id::kOk), &QAbstractButton::clicked, this, &CSelectAreaDlg::accept);
  connect(button(fq::texts::id::kCancel), &QAbstractButton::clicked, this, &CSelectAreaDlg::reject);
}

// Rewrites every button and enabled state instead of just the one clicked, since a change in the
// model may affect others. For a pair, the button set to true unchecks its partner: Qt ignores
// unchecking the active button of an exclusive group, so the order of the two calls does not
// matter.
void CSelectAreaDlg::ShowModel() {
  button(fq::texts::id::kCodeArea)->setChecked(!model_.dataArea());
  button(fq::texts::id::kDataArea)->setChecked(model_.dataArea());
  address_->setEnabled(model_.addressEnabled());
  button(fq::texts::id::kClearBuffer)->setChecked(model_.clearBuffer());
  button(fq::texts::id::kAreaFillUnused)->setChecked(model_.fillUnused());
  button(fq::texts::id::kAreaFillUnused)->setEnabled(model_.fillUnusedEnabled());
  button(fq::texts::id::kAreaFill00)->setChecked(model_.fillByte() == 0x00);
  // Any byte other than 00 selects this button, so exactly one of the two is chosen even for a
  // value such as 0x5A.
  button(fq::texts::id::kAreaFillFF)->setChecked(model_.fillByte() != 0x00);
  button(fq::texts::id::kAreaFill00)->setEnabled(model_.fillValueEnabled());
  button(fq::texts::id::kAreaFillFF)->setEnabled(model_.fillValueEnabled());
}

// The choice is stored before the dialog closes, so it is ready when exec() returns. Cancel goes
// to reject() and leaves choice_ alone.
void CSelectAreaDlg::accept() {
  choice_ = model_.Accept(address_->GetHexValue());
  QDialog::accept();
}

// Each request gets a fresh dialog, so nothing carries over from the last one. Closing it other
// than with OK gives nullopt, which the caller can tell from any real choice.
std::optional<InsertAreaChoice> DialogInsertAreaChooser::Choose(const InsertAreaRequest& request) {
  CSelectAreaDlg dialog(request, parent_);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.choice();
}

}  // namespace fq::buffer
