// The customer string dialog (132): one entry of at most 16 characters,
// empty at the start; OK keeps its text.
#pragma once

#include "ControlIds.h"

#include <QDialog>

#include <string>

class QLineEdit;

namespace fq::project {

class CCustomerSettingDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxCharacters = 16;

  explicit CCustomerSettingDlg(QWidget* parent = nullptr);

  // The entry's text when OK was pressed (UTF-8).
  const std::string& customerString() const { return text_; }
  QLineEdit* edit() const { return edit_; }

  void accept() override;

 private:
  QLineEdit* edit_ = nullptr;
  std::string text_;
};

}  // namespace fq::project
