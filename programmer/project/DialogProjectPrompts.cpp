/*
 * Answers the project commands' questions by running one dialog per call. Each dialog lives on the
 * stack, so results are returned as copies, while the off-line dialog writes straight into the
 * caller's context.
 */
#include "DialogProjectPrompts.h"

#include "CCustomerSettingDlg.h"
#include "CGenerateFormDlg.h"
#include "COffLineModeDlg.h"
#include "CVqpViewDlg.h"

namespace fq::project {

std::optional<std::string> DialogProjectPrompts::AskCustomerString() {
  CCustomerSettingDlg dialog(parent_);
  // A cancel gives no value, whereas OK on an empty entry gives an empty string, so callers can
  // tell them apart.
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.customerString();
}

std::optional<RequestFormFields> DialogProjectPrompts::AskRequestFormFields() {
  CGenerateFormDlg dialog(parent_);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.fields();
}

void DialogProjectPrompts::ShowRequestForm(const TargetContext& ctx, const PartRecord& part) {
  CVqpViewDlg dialog(ctx, part, parent_);
  dialog.exec();
}

bool DialogProjectPrompts::EditOffLineSettings(TargetContext& ctx, std::uint32_t maxStart) {
  COffLineModeDlg dialog(ctx, maxStart, parent_);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace fq::project
