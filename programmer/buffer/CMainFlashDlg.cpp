#include "CMainFlashDlg.h"

#include "ApplyTextTable.h"
#include "CHexEditBase.h"
#include "CodeBuffer.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using platform::ControlKind;

struct PageControl {
  platform::ControlDef def;
  bool tabStop;
};

// Template 146 without the hex editor, in tab order.
const PageControl kControls[] = {
    {{CMainFlashDlg::kFilePathLabel, ControlKind::Label, {2, 103, 33, 8}, "File Path"}, false},
    {{CMainFlashDlg::kFilePath, ControlKind::Edit, {38, 100, 377, 14}, nullptr}, false},
    {{CMainFlashDlg::kFileSizeLabel, ControlKind::Label, {2, 121, 33, 8}, "File Size"}, false},
    {{CMainFlashDlg::kFileSize, ControlKind::Edit, {38, 119, 36, 12}, nullptr}, false},
    {{CMainFlashDlg::kModifiedTimeLabel,
      ControlKind::Label,
      {80, 121, 60, 8},
      "Last Modified Time"},
     false},
    {{CMainFlashDlg::kModifiedTime, ControlKind::Edit, {144, 119, 82, 12}, nullptr}, false},
    {{CMainFlashDlg::kBufferChecksumLabel,
      ControlKind::Label,
      {229, 121, 68, 8},
      "Buffer Checksum 0x"},
     false},
    {{CMainFlashDlg::kBufferChecksum, ControlKind::Edit, {299, 119, 26, 12}, nullptr}, false},
    {{CMainFlashDlg::kChipChecksumLabel, ControlKind::Label, {329, 121, 58, 8}, "Chip Checksum 0x"},
     false},
    {{CMainFlashDlg::kChipChecksum, ControlKind::Edit, {389, 119, 26, 12}, nullptr}, true},
    {{CMainFlashDlg::kAutoReload, ControlKind::CheckBox, {38, 137, 76, 8}, "Auto Reload"}, false},
    {{CMainFlashDlg::kEnableModify,
      ControlKind::CheckBox,
      {116, 137, 89, 8},
      "Enable Buffer Modify"},
     true},
    {{CMainFlashDlg::kSaveChipChecksum,
      ControlKind::CheckBox,
      {214, 137, 80, 8},
      "Save Chip Checksum"},
     true},
};
constexpr platform::DuRect kHexEditorRect{0, 0, 416, 96};
constexpr int kPageWidth = 416;
constexpr int kPageHeight = 147;
constexpr int kRightAligned[] = {CMainFlashDlg::kModifiedTimeLabel,
                                 CMainFlashDlg::kBufferChecksumLabel,
                                 CMainFlashDlg::kChipChecksumLabel};

constexpr std::uint32_t kGrey = 0x00C8C8C8;  // RGB(200, 200, 200)
constexpr std::uint32_t kBlack = 0x00000000;

}  // namespace

CMainFlashDlg::CMainFlashDlg(TargetContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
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
  const platform::BaseUnits units = platform::DialogBaseUnits(font());
  m_hexEdit = new CHexEditBase(this);
  m_hexEdit->SetControlId(kHexEditor);
  platform::SetControlId(m_hexEdit, kHexEditor);
  platform::PlaceControl(m_hexEdit, kHexEditorRect, units);
  for (const PageControl& c : kControls) {
    QWidget* widget = platform::CreateControl(this, c.def, units);
    widget->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
      edit->setReadOnly(true);
  }
  for (int id : kRightAligned)
    if (auto* label = qobject_cast<QLabel*>(control(id)))
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_saveChipChecksum = qobject_cast<QCheckBox*>(control(kSaveChipChecksum));
}

void CMainFlashDlg::SetUpHexEditor() {
  m_hexEdit->ShowAddressColumn(true);
  m_hexEdit->SetAddressDigits(6);
  m_hexEdit->ShowCharColumn(true);
  m_hexEdit->SetRowLength(16);
  m_hexEdit->SetAddressColors(kBlack, kGrey);
  m_hexEdit->SetHexColors(kBlack, kGrey);
  m_hexEdit->SetCharColors(kBlack, kGrey);
  m_hexEdit->SetBackColor(kGrey);
  m_hexEdit->SetEditLock(true, true);
  m_hexEdit->AssignData(nullptr, 0);
}

void CMainFlashDlg::ConnectHandlers() {
  auto* enableModify = qobject_cast<QCheckBox*>(control(kEnableModify));
  connect(enableModify, &QCheckBox::clicked, this,
          [this](bool checked) { m_hexEdit->SetEditLock(!checked, true); });
  connect(m_hexEdit, &CHexEditBase::editChanged, this, [this](int id) {
    if (id == kHexEditor)
      OnBufferEdited();
  });
  auto* autoReload = qobject_cast<QCheckBox*>(control(kAutoReload));
  connect(autoReload, &QCheckBox::clicked, this, &CMainFlashDlg::autoReloadToggled);
  connect(m_saveChipChecksum, &QCheckBox::clicked, this,
          [this](bool checked) { m_ctx.saveChipChecksum = checked ? 1 : 0; });
}

void CMainFlashDlg::OnBufferEdited() {
  if (m_hexEdit->dataLength() == 0)
    return;
  const fq::Checksums sums = fq::ComputeChecksums(BufferBytes(), m_ctx.fillByte,
                                                  m_part != nullptr ? m_part->flashSize : 0);
  platform::SetControlText(control(kBufferChecksum),
                           QString::fromStdString(fq::FormatChecksum(sums.buffer16())));
  platform::SetControlText(control(kChipChecksum),
                           QString::fromStdString(fq::FormatChecksum(sums.chip16())));
}

void CMainFlashDlg::UpdateControls() {
  platform::SetControlText(control(kFilePath), filePath);
  platform::SetControlText(control(kFileSize), fileSize);
  platform::SetControlText(control(kBufferChecksum), bufferChecksum);
  platform::SetControlText(control(kChipChecksum), chipChecksum);
  platform::SetControlText(control(kModifiedTime), modifiedTime);
}

void CMainFlashDlg::ApplyLanguage() {
  fq::ApplyTextTable(this, nullptr, fq::FlashPageTexts);
}

void CMainFlashDlg::PartSelected(const PartRecord* part) {
  m_part = part;
  filePath.clear();
  fileSize.clear();
  bufferChecksum.clear();
  chipChecksum.clear();
  modifiedTime.clear();
  UpdateControls();
  qobject_cast<QCheckBox*>(control(kAutoReload))->setChecked(false);
  m_hexEdit->AssignData(nullptr, 0);
  const bool supported = part != nullptr && part->chipChecksumSupport == 1;
  ShowSaveChipChecksum(supported, supported);
}

void CMainFlashDlg::ShowSaveChipChecksum(bool shown, bool checked) {
  m_saveChipChecksum->setVisible(shown);
  m_saveChipChecksum->setChecked(shown && checked);
  m_ctx.saveChipChecksum = shown && checked ? 1 : 0;
}

fq::ByteView CMainFlashDlg::BufferBytes() const {
  return fq::ByteView(m_hexEdit->data(), m_hexEdit->dataLength());
}

void CMainFlashDlg::AssignBuffer(fq::ByteView bytes) {
  m_hexEdit->AssignData(bytes.empty() ? nullptr : bytes.data(),
                        static_cast<std::uint32_t>(bytes.size()));
}

void CMainFlashDlg::ShowFacts(const fq::PageFacts& facts) {
  if (facts.filePath)
    filePath = QString::fromStdString(*facts.filePath);
  modifiedTime = QString::fromStdString(facts.modifiedTime);
  fileSize = QString::fromStdString(fq::FormatFileSize(facts.size));
  bufferChecksum = QString::fromStdString(fq::FormatChecksum(facts.sums.buffer16()));
  chipChecksum = QString::fromStdString(fq::FormatChecksum(facts.sums.chip16()));
  UpdateControls();
}
