// The Select Insert Area dialog: code area or a data address, whether the
// existing buffer is cleared, and the fill rules of the new buffer. It only
// collects the choices (kept in a SelectAreaModel); the load applies them.
#pragma once

#include "ControlIds.h"
#include "ImageFiles.h"
#include "SelectAreaModel.h"

#include <QDialog>

namespace fq::widgets {
class CEditEx;
}  // namespace fq::widgets

class QAbstractButton;

namespace fq::buffer {

class CSelectAreaDlg : public QDialog {
  Q_OBJECT

 public:
  CSelectAreaDlg(const InsertAreaRequest& request, QWidget* parent = nullptr);

  // The results; meaningful after the dialog was closed with OK.
  const InsertAreaChoice& choice() const { return choice_; }
  const SelectAreaModel& model() const { return model_; }

  QAbstractButton* button(int id) const;
  fq::widgets::CEditEx* addressField() const { return address_; }

 public slots:
  void accept() override;

 private:
  void CreateControls();
  void ConnectHandlers();
  // Moves the model's state into the controls.
  void ShowModel();

  SelectAreaModel model_;
  InsertAreaChoice choice_;
  fq::widgets::CEditEx* address_ = nullptr;
};

// Answers the insert-area choice of a load with the dialog, owned by `parent`.
class DialogInsertAreaChooser : public InsertAreaChooser {
 public:
  explicit DialogInsertAreaChooser(QWidget* parent) : parent_(parent) {}
  std::optional<InsertAreaChoice> Choose(const InsertAreaRequest& request) override;

 private:
  QWidget* parent_;
};

}  // namespace fq::buffer
