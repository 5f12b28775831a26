// Mirrors an OptionPanelModel into a window's option controls: the group box
// captions, the six drop-down lists and the fourteen check boxes. The model
// holds the panel's state; the window routes the user's picks to it and asks
// the view to show the result. The controls are found by id below a parent
// widget, so the window that lays them out stays in charge of creating them.
//
// Guarantees:
//  - showing the model never looks like a user action: no list or box
//    signals while the view fills and sets them;
//  - controls missing from the parent are skipped; the rest are still shown;
//  - a CMyComboBox or COptionButton takes the key and slot link of the
//    option it shows; other combo boxes and check boxes are shown alike.
#pragma once

#include "ControlIds.h"
#include "OptionPanelModel.h"

#include <array>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QWidget;

namespace fq::parts {

class COptionPanelView {
 public:
  // `controls` holds the option controls (any level below it); the model
  // must outlive the view.
  COptionPanelView(QWidget* controls, const OptionPanelModel& model);

  // Mirrors the whole model into the controls.
  void Show();

  QGroupBox* group(int list) const { return groups_.at(static_cast<std::size_t>(list)); }
  QComboBox* list(int list) const { return lists_.at(static_cast<std::size_t>(list)); }
  QAbstractButton* check(int box) const { return checks_.at(static_cast<std::size_t>(box)); }

 private:
  void ShowList(int index);
  void ShowCheck(int index);

  const OptionPanelModel& model_;
  std::array<QGroupBox*, kOptionListCount> groups_{};
  std::array<QComboBox*, kOptionListCount> lists_{};
  std::array<QAbstractButton*, kOptionCheckCount> checks_{};
};

}  // namespace fq::parts
