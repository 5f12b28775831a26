#include "DialogProjectPrompts.h"

#include "CCustomerSettingDlg.h"
#include "CGenerateFormDlg.h"
#include "COffLineModeDlg.h"
#include "CVqpViewDlg.h"

std::optional<std::string> DialogProjectPrompts::AskCustomerString() {
  CCustomerSettingDlg dialog(m_parent);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.customerString();
}

std::optional<fq::RequestFormFields> DialogProjectPrompts::AskRequestFormFields() {
  CGenerateFormDlg dialog(m_parent);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.fields();
}

void DialogProjectPrompts::ShowRequestForm(const TargetContext& ctx, const PartRecord& part) {
  CVqpViewDlg dialog(ctx, part, m_parent);
  dialog.exec();
}

bool DialogProjectPrompts::EditOffLineSettings(TargetContext& ctx, std::uint32_t maxStart) {
  COffLineModeDlg dialog(ctx, maxStart, m_parent);
  return dialog.exec() == QDialog::Accepted;
}
