// The project commands' questions answered with FlashQuill's dialogs, each
// owned by the main window and run modally.
#pragma once

#include "ProjectHost.h"

class QWidget;

namespace fq::project {

class DialogProjectPrompts : public ProjectPrompts {
 public:
  explicit DialogProjectPrompts(QWidget* parent) : parent_(parent) {}

  std::optional<std::string> AskCustomerString() override;
  std::optional<RequestFormFields> AskRequestFormFields() override;
  void ShowRequestForm(const TargetContext& ctx, const PartRecord& part) override;
  bool EditOffLineSettings(TargetContext& ctx, std::uint32_t maxStart) override;

 private:
  QWidget* parent_;
};

}  // namespace fq::project
