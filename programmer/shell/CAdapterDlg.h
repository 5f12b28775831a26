// The Adapter dialog of the window menu: the library's simulated adapter or
// a GDB server at an address. OK checks the address and writes the choice to
// the library's per-user settings file (AdapterChoice); the library reads it
// on its next call.
//
// Guarantees: OK closes the dialog only once the file holds the choice; an
// address the library could not use is refused with a message and nothing
// is written; the address entry is usable only while GDB server is chosen.
#pragma once

#include "AdapterChoice.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QRadioButton;

namespace fq::shell {

class CAdapterDlg : public QDialog {
  Q_OBJECT

 public:
  // Starts from `current`; OK writes to `settingsFile`.
  CAdapterDlg(const adapter::AdapterChoice& current, std::string settingsFile,
              QWidget* parent = nullptr);

  // The choice OK wrote.
  const adapter::AdapterChoice& choice() const { return choice_; }

  void accept() override;

 private:
  void UpdateAddressState();

  std::string settingsFile_;
  adapter::AdapterChoice choice_;
  QRadioButton* simulated_ = nullptr;
  QRadioButton* gdb_ = nullptr;
  QLineEdit* address_ = nullptr;
};

}  // namespace fq::shell
