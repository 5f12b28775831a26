// The About box (dialog 100): program, library and adapter versions and the
// maker line, built from data when it opens. While an adapter operation
// runs it does not ask the adapter, and the FW and HW lines stay empty.
#pragma once

#include "VersionTexts.h"

#include <QDialog>

#include <string>

namespace fq::shell {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  struct Facts {
    std::string appName;
    std::string appVersionText;
    std::string companyText;
    std::string libraryVersionText;  // empty when unreadable
    bool adapterBusy = false;        // an operation runs: do not ask the adapter
  };

  CAboutDlg(const Facts& facts, QWidget* parent);

 private:
  void CreateControls();
  void FillTexts(const Facts& facts);
};

}  // namespace fq::shell
