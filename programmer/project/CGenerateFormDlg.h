// The request-form question (dialog 136): asks whether a request form is
// wanted and collects its To, From and Part No texts, 32 characters each.
#pragma once

#include "ControlIds.h"
#include "ProjectHost.h"

#include <QDialog>

class QLineEdit;

namespace fq::project {

class CGenerateFormDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxCharacters = 32;

  explicit CGenerateFormDlg(QWidget* parent = nullptr);

  // The three texts as they were when OK was pressed.
  const RequestFormFields& fields() const { return fields_; }
  QLineEdit* edit(int id) const;

  void accept() override;

 private:
  RequestFormFields fields_;
};

}  // namespace fq::project
