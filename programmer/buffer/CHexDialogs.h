// The hex editor's two small dialogs: Go To Offset checks the typed offset
// against the buffer and stays open with a message until it fits; Find Bytes
// stays open between searches and says what each one found.
#pragma once

#include "HexSearch.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;
class QLineEdit;

namespace fq::buffer {

class CGoToOffsetDlg : public QDialog {
  Q_OBJECT

 public:
  CGoToOffsetDlg(uint32_t bufferLength, QWidget* parent = nullptr);

  // Meaningful after the dialog was closed with OK: always below the length.
  uint32_t offset() const { return offset_; }
  QLineEdit* offsetField() const { return field_; }
  QString message() const;

 public slots:
  void accept() override;

 private:
  uint32_t length_;
  uint32_t offset_ = 0;
  QLineEdit* field_ = nullptr;
};

class CFindBytesDlg : public QDialog {
  Q_OBJECT

 public:
  // Runs one search in the editor: the pattern, forward or not.
  using Search = std::function<hexedit::FindHit(const std::vector<uint8_t>&, bool)>;

  CFindBytesDlg(Search search, QWidget* parent = nullptr);

  QLineEdit* textField() const { return field_; }
  QAbstractButton* button(int id) const;
  QString message() const;
  // Reads the field in the chosen form, searches and shows the outcome.
  void FindNext();

 private:
  void ShowMessage(const QString& text);

  Search search_;
  QLineEdit* field_ = nullptr;
};

}  // namespace fq::buffer
