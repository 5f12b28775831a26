/*
 * Builds the dialog from a control table, seeds it from the request and gathers the user's answers
 * in choice_. The constructor creates the controls first, since the later steps look them up by
 * id, then sets their opening state and connects the handlers last. Each click handler updates
 * choice_ or the enabled state of dependent controls, and accept() checks the result before the
 * dialog closes. DialogIspCodeChooser wraps one run of the dialog into an optional choice.
 */
#include "CInsertISPDlg.h"

#include "ApplyTextTable.h"
#include "Dialog.h"
#include "Fonts.h"
#include "MessageService.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>

namespace fq::isp {

namespace {

using platform::ControlKind;

// Template 134, in tab order.
const platform::ControlDef kControls[] = {
    {fq::texts::id::kDefaultCode,
     ControlKind::RadioButton,
     {10, 10, 124, 8},
     "Default ISP code(&M)"},
    {fq::texts::id::kUserCode,
     ControlKind::RadioButton,
     {10, 24, 124, 8},
     "User-defined ISP code(&U)"},
    {fq::texts::id::kIspPath, ControlKind::Edit, {19, 37, 158, 12}, nullptr},
    {fq::texts::id::kIspBrowse, ControlKind::PushButton, {180, 36, 46, 13}, "Browse(&B)"},
    {fq::texts::id::kIspFillUnused,
     ControlKind::CheckBox,
     {10, 55, 90, 8},
     "Fill in unused bytes(&I)"},
    {0, ControlKind::GroupBox, {5, 55, 102, 27}, nullptr},
    {fq::texts::id::kIspFill00, ControlKind::RadioButton, {20, 68, 26, 8}, "&00"},
    {fq::texts::id::kIspFillFF, ControlKind::RadioButton, {64, 68, 26, 8}, "&FF"},
    {fq::texts::id::kOk, ControlKind::DefaultPushButton, {62, 85, 50, 14}, "OK"},
    {fq::texts::id::kCancel, ControlKind::PushButton, {123, 85, 50, 14}, "Cancel"},
};
constexpr int kDialogWidth = 233;
constexpr int kDialogHeight = 105;

}  // namespace

CInsertISPDlg::CInsertISPDlg(const IspCodeRequest& request, QWidget* parent)
    : QDialog(parent), initialPath_(request.initialPath) {
  setFont(platform::DialogFont());
  // The choice starts from the request, so fill settings the user never clicks are returned as
  // they came in.
  choice_.fillByte = request.fillByte;
  choice_.fillUnused = request.fillUnused;
  CreateControls();
  fq::texts::ApplyTextTable(this, fq::texts::InsertIspTitle, fq::texts::InsertIspTexts);

  // The default code is preselected, which matches choice_.userDefined starting as false; Browse
  // is disabled to go with it.
  button(fq::texts::id::kDefaultCode)->setChecked(true);
  button(fq::texts::id::kIspBrowse)->setEnabled(false);
  button(fq::texts::id::kIspFillUnused)->setChecked(request.fillUnused);
  button(fq::texts::id::kIspFillUnused)->setEnabled(request.bufferEmpty);
  button(fq::texts::id::kIspFill00)->setChecked(request.fillByte == 0x00);
  // The two buttons split the whole range of bytes: 0x00 checks the first, and 0xFF or another
  // nonzero value checks the second.
  button(fq::texts::id::kIspFillFF)->setChecked(request.fillByte != 0x00);
  // The fill value matters only while unused bytes are filled, so it opens
  // as usable exactly when the box above it is checked and can change.
  const bool fillValueUsable = request.bufferEmpty && request.fillUnused;
  button(fq::texts::id::kIspFill00)->setEnabled(fillValueUsable);
  button(fq::texts::id::kIspFillFF)->setEnabled(fillValueUsable);
  ConnectHandlers();
}

// The lookup is by control id, and the cast gives nullptr when the control found is not a button.
// The const_cast lets this const method hand the dialog to FindControl().
QAbstractButton* CInsertISPDlg::button(int id) const {
  return qobject_cast<QAbstractButton*>(
      platform::FindControl(const_cast<CInsertISPDlg*>(this), id));
}

QLineEdit* CInsertISPDlg::pathField() const {
  return qobject_cast<QLineEdit*>(
      platform::FindControl(const_cast<CInsertISPDlg*>(this), fq::texts::id::kIspPath));
}

void CInsertISPDlg::CreateControls() {
  platform::SizeDialog(this, kDialogWidth, kDialogHeight);
  platform::CreateControls(this, kControls);
  // The user cannot type a path, so a file enters the choice through Browse(), which sets the
  // field and choice_.path together.
  pathField()->setReadOnly(true);

  // Each pair of radio buttons is a group of its own.
  auto* code = new QButtonGroup(this);
  code->addButton(button(fq::texts::id::kDefaultCode));
  code->addButton(button(fq::texts::id::kUserCode));
  auto* fill = new QButtonGroup(this);
  fill->addButton(button(fq::texts::id::kIspFill00));
  fill->addButton(button(fq::texts::id::kIspFillFF));
}

// The handlers listen to clicked, which Qt emits for user clicks and click() but not for
// setChecked(); code that sets a button's state must therefore update choice_ itself.
void CInsertISPDlg::ConnectHandlers() {
  connect(button(fq::texts::id::kDefaultCode), &QAbstractButton::clicked, this,
          [this] { ChooseDefault(false); });
  connect(button(fq::texts::id::kUserCode), &QAbstractButton::clicked, this,
          [this] { ChooseDefault(true); });
  connect(button(fq::texts::id::kIspBrowse), &QAbstractButton::clicked, this,
          &CInsertISPDlg::Browse);
  connect(button(fq::texts::id::kIspFillUnused), &QAbstractButton::clicked, this,
          &CInsertISPDlg::SetFillUnused);
  connect(button(fq::texts::id::kIspFill00), &QAbstractButton::clicked, this,
          [this] { choice_.fillByte = 0x00; });
  connect(button(fq::texts::id::kIspFillFF), &QAbstractButton::clicked, this,
          [this] { choice_.fillByte = 0xFF; });
  connect(button(fq::texts::id::kOk), &QAbstractButton::clicked, this, &CInsertISPDlg::accept);
  connect(button(fq::texts::id::kCancel), &QAbstractButton::clicked, this, &CInsertISPDlg::reject);
}

// The argument is true for the user's own code and false for the default. A path picked earlier is
// kept here, so switching to the default and back does not lose the file.
void CInsertISPDlg::ChooseDefault(bool userDefined) {
  choice_.userDefined = userDefined;
  button(fq::texts::id::kIspBrowse)->setEnabled(userDefined);
}

// The file dialog opens at the path given in the request each time; a file picked here does not
// move that starting point.
void CInsertISPDlg::Browse() {
  platform::FileDialogRequest request;
  request.owner = this;
  request.initialPath = initialPath_;
  request.filters = {
      {"Support Format(*.bin;*.hex)", "*.bin;*.hex"},
      {"Bin Format(*.bin)", "*.bin"},
      {"Hex Format(*.hex)", "*.hex"},
      {"all Format(*.*)", "*.*"},
  };
  request.mustExist = true;
  const platform::FileDialogResult result = platform::Messages().OpenFile(request);
  // A cancelled dialog keeps the earlier file: the field still shows it, and
  // OK must not refuse a file the user can see as chosen.
  if (!result.accepted || result.path.empty())
    return;
  choice_.userDefined = true;
  choice_.path = result.path;
  pathField()->setText(QString::fromStdString(result.path));
}

// Only the enabled state of the two value buttons follows the box; their checked state and
// choice_.fillByte survive, so checking the box again brings back the earlier value.
void CInsertISPDlg::SetFillUnused(bool checked) {
  choice_.fillUnused = checked;
  button(fq::texts::id::kIspFill00)->setEnabled(checked);
  button(fq::texts::id::kIspFillFF)->setEnabled(checked);
}

void CInsertISPDlg::accept() {
  // Returning without calling the base class keeps the dialog open, so the user can browse for a
  // file or go back to the default code.
  if (choice_.userDefined && choice_.path.empty()) {
    platform::Messages().ShowMessage(this, fq::texts::TextFor(fq::texts::InsertIspNoFileMessage),
                                     "", platform::MessageIcon::Warning);
    return;
  }
  // A file may have been browsed before the user went back to the default; clearing it keeps a
  // stale path out of the result.
  if (!choice_.userDefined)
    choice_.path.clear();
  QDialog::accept();
}

// The dialog lives on the stack and its choice is copied into the returned optional before the
// dialog is destroyed. Closing it other than with OK gives nullopt.
std::optional<IspCodeChoice> DialogIspCodeChooser::Choose(const IspCodeRequest& request) {
  CInsertISPDlg dialog(request, parent_);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.choice();
}

}  // namespace fq::isp
