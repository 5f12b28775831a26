// The request-form question (dialog 136): asks whether a request form is
// wanted and collects its To, From and Part No texts, 32 characters each.
#pragma once

#include "ProjectHost.h"

#include <QDialog>

class QLineEdit;

class CGenerateFormDlg : public QDialog {
  Q_OBJECT

 public:
  enum ControlId {
    kQuestion = 1025,
    kToLabel = 1022,
    kFromLabel = 1023,
    kPartNoLabel = 1024,
    kTo = 1019,
    kFrom = 1045,
    kPartNo = 1046,
    kOk = 1,
    kCancel = 2,
  };
  static constexpr int kMaxCharacters = 32;

  explicit CGenerateFormDlg(QWidget* parent = nullptr);

  // The three texts as they were when OK was pressed.
  const fq::RequestFormFields& fields() const { return m_fields; }
  QLineEdit* edit(int id) const;

  void accept() override;

 private:
  fq::RequestFormFields m_fields;
};
