// The off-line mode dialog (130): the max counter and the serial number
// settings of the target context. The rules live in OffLineSettings; the
// dialog mirrors them into its controls. The max counter is checked
// silently as the focus leaves it and with its messages on OK. OK stores
// the settings in the context; the dialog stays open while the max counter
// is not valid, and,
// with the serial number on, while the start address is not one the adapter
// takes (OK then writes the nearest usable address back and beeps).
#pragma once

#include "ControlIds.h"
#include "vantic.h"

#include <QDialog>

#include <cstdint>

namespace fq::widgets {
class CEditEx;
class CTCEdit;
}  // namespace fq::widgets

class QCheckBox;
class QLineEdit;

namespace fq::project {

class COffLineModeDlg : public QDialog {
  Q_OBJECT

 public:
  // `ctx` must outlive the dialog; it is read now and written on OK.
  COffLineModeDlg(TargetContext& ctx, std::uint32_t maxStart, QWidget* parent = nullptr);

  QWidget* control(int id) const;

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void ApplyEnableRule();
  void OnStartEdited(const QString& text);
  // The focus left the max counter box (MaxCounterOnLeave).
  void OnMaxCounterLeft();
  // Checks the max counter box, showing the message when it is not valid.
  bool ValidateMaxCounter();

  TargetContext& ctx_;
  std::uint32_t maxStart_;
  std::uint16_t maxCounter_;
  fq::widgets::CTCEdit* counter_ = nullptr;
  QCheckBox* enabled_ = nullptr;
  QCheckBox* autoIncrement_ = nullptr;
  QLineEdit* string_ = nullptr;
  fq::widgets::CEditEx* number_ = nullptr;
  fq::widgets::CEditEx* start_ = nullptr;
  fq::widgets::CEditEx* end_ = nullptr;
};

}  // namespace fq::project
