// The Insert ISP Code dialog: the part's default ISP code or a user's file,
// and the fill rules for the bytes the code leaves free. It only collects
// the choice; IspInsertion applies it.
#pragma once

#include "ControlIds.h"
#include "IspInsertion.h"

#include <QDialog>

class QAbstractButton;
class QLineEdit;

namespace fq::isp {

class CInsertISPDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CInsertISPDlg(const IspCodeRequest& request, QWidget* parent = nullptr);

  // The user's choice; complete once the dialog was closed with OK.
  const IspCodeChoice& choice() const { return choice_; }

  QAbstractButton* button(int id) const;
  QLineEdit* pathField() const;

 public slots:
  void accept() override;

 private:
  void CreateControls();
  void ConnectHandlers();
  void ChooseDefault(bool userDefined);
  void Browse();
  void SetFillUnused(bool checked);

  IspCodeChoice choice_;
  std::string initialPath_;
};

// Answers the ISP code choice of the Insert ISP-code command with the
// dialog, owned by `parent`.
class DialogIspCodeChooser : public IspCodeChooser {
 public:
  explicit DialogIspCodeChooser(QWidget* parent) : parent_(parent) {}
  std::optional<IspCodeChoice> Choose(const IspCodeRequest& request) override;

 private:
  QWidget* parent_;
};

}  // namespace fq::isp
