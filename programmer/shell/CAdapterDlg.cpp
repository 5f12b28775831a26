/*
 * Lets the user pick the simulated adapter or a GDB server and saves the choice. The constructor
 * shows the current choice, UpdateAddressState ties the address entry to the GDB radio button, and
 * accept() checks, writes and only then closes. A refused address or a failed write leaves the
 * dialog open with choice_ unchanged.
 */
#include "CAdapterDlg.h"

#include "AdapterTexts.h"
#include "ApplyTextTable.h"
#include "AsciiText.h"
#include "ControlIds.h"
#include "Dialog.h"
#include "Fonts.h"
#include "MessageService.h"
#include "ResultMessages.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>

namespace fq::shell {
namespace {

using platform::ControlKind;

const platform::ControlDef kControls[] = {
    {texts::id::kAdapterSimulated, ControlKind::RadioButton, {10, 8, 200, 10}, "Simulated(&S)"},
    {texts::id::kAdapterGdb, ControlKind::RadioButton, {10, 22, 200, 10}, "GDB server(&G)"},
    {texts::id::kAdapterAddressLabel, ControlKind::SingleLineLabel, {22, 37, 40, 12}, "Address :"},
    {texts::id::kAdapterAddress, ControlKind::Edit, {64, 37, 150, 12}, nullptr},
    {texts::id::kAdapterAddressHint, ControlKind::Label, {64, 52, 150, 16}, nullptr},
    {texts::id::kOk, ControlKind::DefaultPushButton, {52, 74, 50, 14}, "OK"},
    {texts::id::kCancel, ControlKind::PushButton, {122, 74, 50, 14}, "Cancel"},
};

std::string FillField(std::string text, const std::string& field) {
  // Only the first "%s" is replaced, and a text without one comes back unchanged. The field is
  // inserted as plain text, so a "%d" typed into the address stays as it is.
  if (const std::size_t at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, field);
  return text;
}

}  // namespace

CAdapterDlg::CAdapterDlg(const adapter::AdapterChoice& current, std::string settingsFile,
                         QWidget* parent)
    : QDialog(parent), settingsFile_(std::move(settingsFile)), choice_(current) {
  setFont(platform::DialogFont());
  platform::SizeDialog(this, 224, 96);
  platform::CreateControls(this, kControls);
  texts::ApplyTextTable(this, texts::AdapterTitle, texts::AdapterTexts);
  simulated_ =
      qobject_cast<QRadioButton*>(platform::FindControl(this, texts::id::kAdapterSimulated));
  gdb_ = qobject_cast<QRadioButton*>(platform::FindControl(this, texts::id::kAdapterGdb));
  address_ = qobject_cast<QLineEdit*>(platform::FindControl(this, texts::id::kAdapterAddress));

  const bool gdb = current.kind == adapter::AdapterChoice::Kind::Gdb;
  (gdb ? gdb_ : simulated_)->setChecked(true);
  address_->setText(QString::fromStdString(current.address));
  address_->setPlaceholderText(QStringLiteral("127.0.0.1:3333"));
  // Called directly because the toggled connection is made only below, after the first radio
  // button has been set.
  UpdateAddressState();

  // Choosing either radio button flips this one, so a single connection covers both directions.
  connect(gdb_, &QAbstractButton::toggled, this, [this] { UpdateAddressState(); });
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, texts::id::kOk)),
          &QAbstractButton::clicked, this, &CAdapterDlg::accept);
  connect(qobject_cast<QAbstractButton*>(platform::FindControl(this, texts::id::kCancel)),
          &QAbstractButton::clicked, this, &CAdapterDlg::reject);
}

void CAdapterDlg::UpdateAddressState() {
  const bool gdb = gdb_->isChecked();
  address_->setEnabled(gdb);
  platform::FindControl(this, texts::id::kAdapterAddressLabel)->setEnabled(gdb);
  if (gdb)
    address_->setFocus();
}

void CAdapterDlg::accept() {
  adapter::AdapterChoice choice;
  // The address is taken over for the simulated adapter too, but it is checked only when GDB is
  // chosen, so an unfinished entry does not block the other choice.
  choice.address = std::string(platform::Trim(address_->text().toStdString()));
  if (gdb_->isChecked()) {
    choice.kind = adapter::AdapterChoice::Kind::Gdb;
    if (!adapter::IsValidGdbAddress(choice.address)) {
      const texts::TextTable* row =
          texts::FindByKey(texts::AdapterMessages, texts::kAdapterBadAddress);
      platform::Messages().ShowMessage(this, FillField(texts::TextFor(*row), choice.address),
                                       windowTitle().toStdString(), platform::MessageIcon::Warning);
      // The dialog stays open with the whole address selected, so the next key typed replaces it.
      address_->setFocus();
      address_->selectAll();
      return;
    }
  }
  // The file is written before choice_ changes, so choice() never reports something that could not
  // be saved.
  if (const int error = adapter::WriteAdapterChoice(settingsFile_, choice); error != 0) {
    job::ShowSystemError(this, windowTitle().toStdString(), error);
    return;
  }
  choice_ = choice;
  QDialog::accept();
}

}  // namespace fq::shell
