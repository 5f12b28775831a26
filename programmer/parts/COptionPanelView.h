// Binds the option controls of a window to an OptionPanelModel: the model
// holds the panel's state and the option slots, the view only mirrors that
// state into the controls and hands the user's picks and clicks back to the
// model. The controls are found by id below a parent widget, so the window
// that lays them out stays in charge of creating them.
//
// Guarantees:
//  - Only user actions reach the model: filling or selecting a list and
//    checking a box from the model never count as a user pick.
//  - Controls missing from the parent are skipped; the rest still work.
//  - A CMyComboBox or COptionButton takes the key and slot link of the
//    option it shows; other combo boxes and check boxes are shown alike.
#pragma once

#include "OptionPanelModel.h"

#include <QObject>

#include <array>
#include <functional>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QWidget;

class COptionPanelView : public QObject {
  Q_OBJECT

 public:
  enum ControlId {
    kFirstGroup = 1108,  // to 1113
    kFirstList = 1116,   // to 1121
    kFirstCheck = 1122,  // to 1135
  };

  // `controls` holds the option controls (any level below it); the model
  // must outlive the view.
  COptionPanelView(QWidget* controls, parts::OptionPanelModel& model, QObject* parent = nullptr);

  // Told whether Insert ISP-code is usable whenever the view shows the model
  // (the button belongs to the window's command set, not to the panel).
  void SetInsertIspHandler(std::function<void(bool enabled)> handler);
  // Called after a user pick or click has been handed to the model.
  void SetChangedHandler(std::function<void()> handler);

  // A part selection: the model sets the panel up, then it is shown.
  void SetUpForPart(const PartRecord& part);
  // Renews check box captions and tooltips in the current language.
  void LanguageChanged();
  // Mirrors the whole model into the controls (after any model operation
  // such as project loading or ISP insertion).
  void Show();

  QGroupBox* group(int list) const { return m_groups.at(static_cast<std::size_t>(list)); }
  QComboBox* list(int list) const { return m_lists.at(static_cast<std::size_t>(list)); }
  QAbstractButton* check(int box) const { return m_checks.at(static_cast<std::size_t>(box)); }

 private:
  void ShowList(int index);
  void ShowCheck(int index);
  void UserPicked(int list, int position);
  void UserClicked(int box, bool checked);

  parts::OptionPanelModel& m_model;
  std::array<QGroupBox*, parts::kOptionListCount> m_groups{};
  std::array<QComboBox*, parts::kOptionListCount> m_lists{};
  std::array<QAbstractButton*, parts::kOptionCheckCount> m_checks{};
  std::function<void(bool)> m_insertIsp;
  std::function<void()> m_changed;
};
