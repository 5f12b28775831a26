/*
 * Shows a code buffer that lives in the hex editor widget and keeps the facts around it in step. A
 * part selection or a load stores its texts in members, which UpdateControls() copies to the
 * fields, while an edit recomputes both checksums and writes them straight to their fields. The
 * modified state changes only through SetModified(), which also redraws the path and tells
 * listeners. The Go To and Find dialogs work on the same editor, and its position and search
 * results leave as hexStatusText. The context is held by reference, so it must outlive the page.
 */
#include "CMainFlashDlg.h"

#include "ApplyTextTable.h"
#include "CHexDialogs.h"
#include "CHexEditBase.h"
#include "CodeBuffer.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <iterator>

namespace fq::buffer {

namespace {

using platform::ControlKind;

// Template 146, in tab order.
const platform::ControlDef kControls[] = {
    {fq::texts::id::kHexEditor,
     ControlKind::Custom,
     {0, 0, 416, 96},
     nullptr,
     true,
     &platform::Make<hexedit::CHexEditBase>},
    {fq::texts::id::kFilePathLabel, ControlKind::Label, {2, 103, 33, 8}, "File Path"},
    {fq::texts::id::kFilePath, ControlKind::Edit, {38, 100, 377, 14}},
    {fq::texts::id::kFileSizeLabel, ControlKind::Label, {2, 121, 33, 8}, "File Size"},
    {fq::texts::id::kFileSize, ControlKind::Edit, {38, 119, 36, 12}},
    {fq::texts::id::kModifiedTimeLabel, ControlKind::Label, {80, 121, 62, 8}, "Last Modified Time"},
    {fq::texts::id::kModifiedTime, ControlKind::Edit, {144, 119, 79, 12}},
    {fq::texts::id::kBufferChecksumLabel,
     ControlKind::Label,
     {226, 121, 68, 8},
     "Buffer Checksum 0x"},
    {fq::texts::id::kBufferChecksum, ControlKind::Edit, {296, 119, 26, 12}},
    {fq::texts::id::kChipChecksumLabel, ControlKind::Label, {326, 121, 61, 8}, "Chip Checksum 0x"},
    {fq::texts::id::kChipChecksum, ControlKind::Edit, {389, 119, 26, 12}},
    {fq::texts::id::kAutoReload, ControlKind::CheckBox, {38, 137, 76, 8}, "Auto Reload"},
    {fq::texts::id::kEnableModify,
     ControlKind::CheckBox,
     {116, 137, 89, 8},
     "Enable Buffer Modify"},
    {fq::texts::id::kSaveChipChecksum,
     ControlKind::CheckBox,
     {214, 137, 86, 8},
     "Save Chip Checksum"},
};
// The template's tab stops besides the hex editor; the other controls take
// the focus only when clicked.
constexpr int kTabStops[] = {fq::texts::id::kChipChecksum, fq::texts::id::kEnableModify,
                             fq::texts::id::kSaveChipChecksum};
// The hex editor's row is as wide as the page, 416, and the check boxes end at 137 + 8 = 145, two
// units above the bottom edge.
constexpr int kPageWidth = 416;
constexpr int kPageHeight = 147;
// These captions stand directly left of their fields, so right alignment keeps the text next to
// the value: the time caption ends at 80 + 62 = 142 and its field starts at 144.
constexpr int kRightAligned[] = {fq::texts::id::kModifiedTimeLabel,
                                 fq::texts::id::kBufferChecksumLabel,
                                 fq::texts::id::kChipChecksumLabel};

// All three channels are 0xC8, so the value is the same whichever end red is stored at.
constexpr std::uint32_t kGrey = 0x00C8C8C8;  // RGB(200, 200, 200)
constexpr std::uint32_t kBlack = 0x00000000;

// The key must exist in HexEditorTexts, since the lookup result is dereferenced unchecked.
QString HexEditorText(std::int32_t key) {
  return QString::fromUtf8(
      fq::texts::TextFor(*fq::texts::FindByKey(fq::texts::HexEditorTexts, key)));
}

}  // namespace

// The order matters: CreateControls() sets the hexEdit_ and saveChipChecksum_ pointers that the
// later steps use, and connecting last keeps the editor's set-up from reaching the handlers.
CMainFlashDlg::CMainFlashDlg(TargetContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setFont(platform::DialogFont());
  CreateControls();
  SetUpHexEditor();
  ConnectHandlers();
}

QWidget* CMainFlashDlg::control(int id) const {
  return platform::FindControl(const_cast<CMainFlashDlg*>(this), id);
}

void CMainFlashDlg::CreateControls() {
  platform::SizeDialog(this, kPageWidth, kPageHeight);
  platform::CreateControls(this, kControls);
  hexEdit_ = qobject_cast<hexedit::CHexEditBase*>(control(fq::texts::id::kHexEditor));
  // The editor reports edits with an id, and the editChanged handler acts only when that id is
  // kHexEditor.
  hexEdit_->SetControlId(fq::texts::id::kHexEditor);
  for (const platform::ControlDef& def : kControls) {
    // The editor is skipped so that it keeps its own focus policy; the loop would otherwise give
    // it click focus only, as it is not in kTabStops.
    if (def.id == fq::texts::id::kHexEditor)
      continue;
    QWidget* widget = control(def.id);
    const bool tabStop =
        std::find(std::begin(kTabStops), std::end(kTabStops), def.id) != std::end(kTabStops);
    widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    // The fields only display facts. Read-only still lets the user select and copy their text,
    // which disabling them would not.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
      edit->setReadOnly(true);
  }
  for (int id : kRightAligned)
    if (auto* label = qobject_cast<QLabel*>(control(id)))
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  saveChipChecksum_ = qobject_cast<QCheckBox*>(control(fq::texts::id::kSaveChipChecksum));
}

void CMainFlashDlg::SetUpHexEditor() {
  hexEdit_->ShowAddressColumn(true);
  // Six digits reach FFFFFF; the status line pads the caret offset to the same width.
  hexEdit_->SetAddressDigits(6);
  hexEdit_->ShowCharColumn(true);
  hexEdit_->SetRowLength(16);
  hexEdit_->SetAddressColors(kBlack, kGrey);
  hexEdit_->SetHexColors(kBlack, kGrey);
  hexEdit_->SetCharColors(kBlack, kGrey);
  hexEdit_->SetBackColor(kGrey);
  // Editing starts locked, and the Enable Buffer Modify handler later makes the same call with the
  // first argument set from the box.
  hexEdit_->SetEditLock(true, true);
  hexEdit_->AssignData(nullptr, 0);
}

void CMainFlashDlg::ConnectHandlers() {
  auto* enableModify = qobject_cast<QCheckBox*>(control(fq::texts::id::kEnableModify));
  // The box says "may edit" and the lock says the opposite, so a checked box passes false.
  connect(enableModify, &QCheckBox::clicked, this,
          [this](bool checked) { hexEdit_->SetEditLock(!checked, true); });
  connect(hexEdit_, &hexedit::CHexEditBase::editChanged, this, [this](int id) {
    if (id == fq::texts::id::kHexEditor)
      OnBufferEdited();
  });
  connect(hexEdit_, &hexedit::CHexEditBase::goToRequested, this, &CMainFlashDlg::OpenGoTo);
  connect(hexEdit_, &hexedit::CHexEditBase::findRequested, this, &CMainFlashDlg::OpenFind);
  connect(hexEdit_, &hexedit::CHexEditBase::findAgainDone, this, &CMainFlashDlg::OnFindAgain);
  connect(hexEdit_, &hexedit::CHexEditBase::positionChanged, this,
          [this](quint32 caret, quint32 selected) {
            // In an empty buffer there is no byte to point at, so the status text is cleared.
            if (hexEdit_->dataLength() == 0) {
              emit hexStatusText(QString());
              return;
            }
            // A caret at 31 with 3 bytes selected gives the arguments "00001F" and 3.
            emit hexStatusText(HexEditorText(fq::texts::kHexMsgPosition)
                                   .arg(QString::number(caret, 16).toUpper(), 6, QLatin1Char('0'))
                                   .arg(selected));
          });
  auto* autoReload = qobject_cast<QCheckBox*>(control(fq::texts::id::kAutoReload));
  // Qt sends clicked for the user's clicks but not for setChecked(), so when PartSelected()
  // unchecks the box no autoReloadToggled goes out.
  connect(autoReload, &QCheckBox::clicked, this, &CMainFlashDlg::autoReloadToggled);
  connect(saveChipChecksum_, &QCheckBox::clicked, this,
          [this](bool checked) { ctx_.saveChipChecksum = checked ? 1 : 0; });
}

void CMainFlashDlg::OpenGoTo() {
  // With length 0 no offset could pass the dialog's range check, so the user gets a status line
  // instead of a dialog that OK cannot close.
  if (hexEdit_->dataLength() == 0) {
    emit hexStatusText(HexEditorText(fq::texts::kHexMsgEmptyBuffer));
    return;
  }
  CGoToOffsetDlg dialog(hexEdit_->dataLength(), this);
  // After OK the offset is below the length, which cannot change through the page's own controls
  // while the modal dialog is open.
  if (dialog.exec() == QDialog::Accepted)
    hexEdit_->GoTo(dialog.offset());
}

void CMainFlashDlg::OpenFind() {
  if (hexEdit_->dataLength() == 0) {
    emit hexStatusText(HexEditorText(fq::texts::kHexMsgEmptyBuffer));
    return;
  }
  // The dialog calls back into this page's editor on each Find Next. Capturing this is enough, as
  // the dialog lives only until exec() returns.
  CFindBytesDlg dialog([this](const std::vector<std::uint8_t>& pattern,
                              bool forward) { return hexEdit_->Find(pattern, forward); },
                       this);
  dialog.exec();
}

// A hit without wrapping sends no text from here; only a miss or a jump past the end of the buffer
// needs explaining.
void CMainFlashDlg::OnFindAgain(bool found, bool wrapped) {
  if (!found)
    emit hexStatusText(HexEditorText(fq::texts::kHexMsgNotFound));
  else if (wrapped)
    emit hexStatusText(HexEditorText(fq::texts::kHexMsgFoundWrapped)
                           .arg(QString::number(hexEdit_->core().caretOffset(), 16).toUpper()));
}

// Marks the page modified and sums the whole buffer again after each edit. An empty buffer has
// nothing to edit, so it neither sets the mark nor touches the fields.
void CMainFlashDlg::OnBufferEdited() {
  if (hexEdit_->dataLength() == 0)
    return;
  SetModified(true);
  // Without a selected part, 0 goes in as the flash size.
  const Checksums sums =
      ComputeChecksums(BufferBytes(), ctx_.fillByte, part_ != nullptr ? part_->flashSize : 0);
  platform::SetControlText(control(fq::texts::id::kBufferChecksum),
                           QString::fromStdString(FormatChecksum(sums.buffer16())));
  platform::SetControlText(control(fq::texts::id::kChipChecksum),
                           QString::fromStdString(FormatChecksum(sums.chip16())));
}

// The early return limits modifiedChanged to real changes, so a run of edits signals once. The
// flag must be set before the path is written, because ShownFilePath() reads it.
void CMainFlashDlg::SetModified(bool modified) {
  if (modified == modified_)
    return;
  modified_ = modified;
  platform::SetControlText(control(fq::texts::id::kFilePath), ShownFilePath());
  emit modifiedChanged(modified);
}

// The mark is added only to the returned text, so filePath_ stays a usable path: "a.bin" is shown
// as "(modified) a.bin" where that is the mark's text.
QString CMainFlashDlg::ShownFilePath() const {
  if (!modified_)
    return filePath_;
  const fq::texts::TextTable* mark =
      fq::texts::FindByKey(fq::texts::StatusMessages, fq::texts::kMsgModifiedMark);
  // The mark goes first, where a long path cannot push it out of sight.
  return QString::fromUtf8(fq::texts::TextFor(*mark)) + QLatin1Char(' ') + filePath_;
}

void CMainFlashDlg::UpdateControls() {
  platform::SetControlText(control(fq::texts::id::kFilePath), ShownFilePath());
  platform::SetControlText(control(fq::texts::id::kFileSize), fileSize_);
  platform::SetControlText(control(fq::texts::id::kBufferChecksum), bufferChecksum_);
  platform::SetControlText(control(fq::texts::id::kChipChecksum), chipChecksum_);
  platform::SetControlText(control(fq::texts::id::kModifiedTime), modifiedTime_);
}

void CMainFlashDlg::ApplyLanguage() {
  fq::texts::ApplyTextTable(this, nullptr, fq::texts::FlashPageTexts);
  hexEdit_->SetCopyAsTexts(HexEditorText(fq::texts::id::kCopyCArray),
                           HexEditorText(fq::texts::id::kCopyHexText));
  // The mark depends on the language, so the path field is written again although the path is the
  // same.
  platform::SetControlText(control(fq::texts::id::kFilePath), ShownFilePath());
}

// Only the pointer is kept, so the record must stay alive while it is selected; later edits read
// flashSize from it. The texts are cleared before SetModified(false), which may already redraw the
// path.
void CMainFlashDlg::PartSelected(const PartRecord* part) {
  part_ = part;
  filePath_.clear();
  fileSize_.clear();
  bufferChecksum_.clear();
  chipChecksum_.clear();
  modifiedTime_.clear();
  SetModified(false);
  UpdateControls();
  qobject_cast<QCheckBox*>(control(fq::texts::id::kAutoReload))->setChecked(false);
  hexEdit_->AssignData(nullptr, 0);
  // Only the value 1 counts as support. A null part gives false, which hides the box and clears
  // the context field.
  const bool supported = part != nullptr && part->chipChecksumSupport == 1;
  ShowSaveChipChecksum(supported, supported);
}

// A hidden box is never left checked: shown false with checked true still ends unchecked with 0 in
// the context. The field is written here because setChecked() does not trigger the clicked
// handler.
void CMainFlashDlg::ShowSaveChipChecksum(bool shown, bool checked) {
  saveChipChecksum_->setVisible(shown);
  saveChipChecksum_->setChecked(shown && checked);
  ctx_.saveChipChecksum = shown && checked ? 1 : 0;
}

// This is a view of the editor's memory, not a copy, so don't keep it across an edit or a new
// AssignBuffer().
ByteView CMainFlashDlg::BufferBytes() const {
  return ByteView(hexEdit_->data(), hexEdit_->dataLength());
}

// Replaces the bytes only. The texts and the modified flag stay as they were until ShowFacts()
// brings them up to date.
void CMainFlashDlg::AssignBuffer(ByteView bytes) {
  hexEdit_->AssignData(bytes.empty() ? nullptr : bytes.data(),
                       static_cast<std::uint32_t>(bytes.size()));
}

// Without a file path in the facts the former name stays, while the other four texts are replaced.
void CMainFlashDlg::ShowFacts(const PageFacts& facts) {
  if (facts.filePath)
    filePath_ = QString::fromStdString(*facts.filePath);
  modifiedTime_ = QString::fromStdString(facts.modifiedTime);
  fileSize_ = QString::fromStdString(FormatFileSize(facts.size));
  bufferChecksum_ = QString::fromStdString(FormatChecksum(facts.sums.buffer16()));
  chipChecksum_ = QString::fromStdString(FormatChecksum(facts.sums.chip16()));
  // When earlier bytes remain in the buffer, unsaved edits may be among them, so the mark stays.
  if (!facts.keepsEarlierBytes)
    SetModified(false);
  // Needed even after SetModified(false), which returns early when the flag was already clear and
  // never writes more than the path.
  UpdateControls();
}

}  // namespace fq::buffer
