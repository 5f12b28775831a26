/*
 * Builds two modal dialogs from control tables and checks what the user types before anything acts
 * on it. Go To Offset only yields a number: its accept() stores the offset and closes once the
 * checks pass, and the caller reads it afterwards. Find Bytes gets a search callback instead and
 * runs it on each click of Find Next, so it needs no knowledge of the editor. Both report through
 * a label inside the dialog, with texts looked up by key.
 */
#include "CHexDialogs.h"

#include "ApplyTextTable.h"
#include "ControlIds.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace fq::buffer {

namespace {

using platform::ControlKind;
namespace id = fq::texts::id;

// Each row gives the id, the kind, the rectangle as x, y, width and height, and the caption. The
// message label starts without text and is filled by accept().
const platform::ControlDef kGoToControls[] = {
    {id::kGoToOffsetLabel, ControlKind::SingleLineLabel, {7, 9, 44, 8}, "Offset : 0x"},
    {id::kGoToOffset, ControlKind::Edit, {54, 7, 60, 12}},
    {id::kGoToMessage, ControlKind::Label, {7, 24, 160, 18}, nullptr},
    {id::kOk, ControlKind::DefaultPushButton, {64, 45, 50, 14}, "OK"},
    {id::kCancel, ControlKind::PushButton, {117, 45, 50, 14}, "Cancel"},
};
// The size leaves a margin of 7 after the Cancel button: 117 + 50 + 7 = 174 across and 45 + 14 + 7
// = 66 down.
constexpr int kGoToWidth = 174;
constexpr int kGoToHeight = 66;

const platform::ControlDef kFindControls[] = {
    {id::kFindTextLabel, ControlKind::SingleLineLabel, {7, 9, 30, 8}, "Find :"},
    {id::kFindText, ControlKind::Edit, {40, 7, 170, 12}},
    {id::kFindHex, ControlKind::RadioButton, {40, 24, 80, 10}, "Hex bytes"},
    {id::kFindAscii, ControlKind::RadioButton, {125, 24, 85, 10}, "ASCII text"},
    {id::kFindBackward, ControlKind::CheckBox, {40, 38, 120, 10}, "Search backward"},
    {id::kFindMessage, ControlKind::Label, {7, 52, 203, 18}, nullptr},
    {id::kFindNext, ControlKind::DefaultPushButton, {95, 73, 60, 14}, "Find Next"},
    {id::kCancel, ControlKind::PushButton, {160, 73, 50, 14}, "Close"},
};
// Again a margin of 7 beyond the last button: 160 + 50 + 7 = 217 and 73 + 14 + 7 = 94.
constexpr int kFindWidth = 217;
constexpr int kFindHeight = 94;

// The lookup result is dereferenced unchecked, so the key must be in HexEditorTexts.
QString HexText(uint32_t key) {
  return QString::fromUtf8(
      fq::texts::TextFor(*fq::texts::FindByKey(fq::texts::HexEditorTexts, key)));
}

// Gives upper-case digits without prefix or padding, so 255 becomes "FF" and 0 becomes "0".
QString Hex(uint32_t value) {
  return QString::number(value, 16).toUpper();
}

}  // namespace

CGoToOffsetDlg::CGoToOffsetDlg(uint32_t bufferLength, QWidget* parent)
    : QDialog(parent), length_(bufferLength) {
  setFont(platform::DialogFont());
  platform::SizeDialog(this, kGoToWidth, kGoToHeight);
  platform::CreateControls(this, kGoToControls);
  fq::texts::ApplyTextTable(this, fq::texts::GoToOffsetTitle, fq::texts::GoToOffsetTexts);
  field_ = qobject_cast<QLineEdit*>(platform::FindControl(this, id::kGoToOffset));
  // A 32-bit offset takes at most eight hex digits, so ten characters leave two to spare.
  field_->setMaxLength(10);
  auto* ok = qobject_cast<QAbstractButton*>(platform::FindControl(this, id::kOk));
  auto* cancel = qobject_cast<QAbstractButton*>(platform::FindControl(this, id::kCancel));
  // OK goes to the accept() below, not straight to QDialog's, so the checks run before the dialog
  // can close.
  connect(ok, &QAbstractButton::clicked, this, &CGoToOffsetDlg::accept);
  connect(cancel, &QAbstractButton::clicked, this, &CGoToOffsetDlg::reject);
}

QString CGoToOffsetDlg::message() const {
  return qobject_cast<QLabel*>(
             platform::FindControl(const_cast<CGoToOffsetDlg*>(this), id::kGoToMessage))
      ->text();
}

// Each failed check writes its message and returns without calling QDialog::accept(), which keeps
// the dialog open and offset_ unchanged.
void CGoToOffsetDlg::accept() {
  auto* label = qobject_cast<QLabel*>(platform::FindControl(this, id::kGoToMessage));
  uint32_t offset = 0;
  if (!hexedit::ParseHexOffset(field_->text().toStdString(), &offset)) {
    label->setText(HexText(fq::texts::kHexMsgBadOffset));
    return;
  }
  // The last valid offset is length_ - 1. With a length of 0x100, FF passes while 100 is refused
  // and the message names 100; with length 0 nothing passes.
  if (offset >= length_) {
    label->setText(HexText(fq::texts::kHexMsgOffsetRange).arg(Hex(length_)));
    return;
  }
  offset_ = offset;
  QDialog::accept();
}

CFindBytesDlg::CFindBytesDlg(Search search, QWidget* parent)
    : QDialog(parent), search_(std::move(search)) {
  setFont(platform::DialogFont());
  platform::SizeDialog(this, kFindWidth, kFindHeight);
  platform::CreateControls(this, kFindControls);
  fq::texts::ApplyTextTable(this, fq::texts::FindBytesTitle, fq::texts::FindBytesTexts);
  field_ = qobject_cast<QLineEdit*>(platform::FindControl(this, id::kFindText));
  // The group makes the two forms exclusive. Hex is checked at the start, so FindNext() finds one
  // of them chosen from the first click.
  auto* form = new QButtonGroup(this);
  form->addButton(button(id::kFindHex));
  form->addButton(button(id::kFindAscii));
  button(id::kFindHex)->setChecked(true);
  connect(button(id::kFindNext), &QAbstractButton::clicked, this, &CFindBytesDlg::FindNext);
  connect(button(id::kCancel), &QAbstractButton::clicked, this, &CFindBytesDlg::reject);
}

QAbstractButton* CFindBytesDlg::button(int controlId) const {
  return qobject_cast<QAbstractButton*>(
      platform::FindControl(const_cast<CFindBytesDlg*>(this), controlId));
}

QString CFindBytesDlg::message() const {
  return qobject_cast<QLabel*>(
             platform::FindControl(const_cast<CFindBytesDlg*>(this), id::kFindMessage))
      ->text();
}

void CFindBytesDlg::ShowMessage(const QString& text) {
  qobject_cast<QLabel*>(platform::FindControl(this, id::kFindMessage))->setText(text);
}

// Turns the field into a byte pattern in one of two ways and then shares the search and the
// report. Each refusal returns before search_ is called, and no outcome closes the dialog.
void CFindBytesDlg::FindNext() {
  std::vector<uint8_t> pattern;
  if (button(id::kFindHex)->isChecked()) {
    if (!hexedit::ParseHexBytes(field_->text().toStdString(), &pattern)) {
      ShowMessage(HexText(fq::texts::kHexMsgBadBytes));
      return;
    }
  } else {
    // Text is searched as the bytes it is stored as: Latin-1 for what fits
    // a byte, so "é" finds 0xE9.
    const QByteArray bytes = field_->text().toLatin1();
    // An empty text would give an empty pattern, so it is refused here with its own message.
    if (bytes.isEmpty()) {
      ShowMessage(HexText(fq::texts::kHexMsgNoText));
      return;
    }
    pattern.assign(bytes.begin(), bytes.end());
  }
  // The check box asks for backward while the callback's flag means forward, hence the negation.
  const hexedit::FindHit hit = search_(pattern, !button(id::kFindBackward)->isChecked());
  if (!hit.found) {
    ShowMessage(HexText(fq::texts::kHexMsgNotFound));
    return;
  }
  // Both texts take the offset as their argument, so a hit at 31 shows as "1F" whether or not the
  // search wrapped.
  ShowMessage(HexText(hit.wrapped ? fq::texts::kHexMsgFoundWrapped : fq::texts::kHexMsgFound)
                  .arg(Hex(hit.offset)));
}

}  // namespace fq::buffer
