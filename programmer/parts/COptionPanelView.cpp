#include "COptionPanelView.h"

#include "CMyComboBox.h"
#include "COptionButton.h"
#include "Dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QSignalBlocker>

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool SameItems(const QComboBox* combo, const std::vector<parts::ChoiceItem>& items) {
  if (combo->count() != static_cast<int>(items.size()))
    return false;
  for (int i = 0; i < combo->count(); ++i) {
    const parts::ChoiceItem& item = items[static_cast<std::size_t>(i)];
    if (combo->itemText(i) != FromUtf8(item.text) || combo->itemData(i).toInt() != item.data)
      return false;
  }
  return true;
}

}  // namespace

COptionPanelView::COptionPanelView(QWidget* controls, const parts::OptionPanelModel& model)
    : m_model(model) {
  for (int i = 0; i < parts::kOptionListCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    m_groups[at] =
        qobject_cast<QGroupBox*>(platform::FindControl(controls, fq::id::kFirstOptionGroup + i));
    m_lists[at] =
        qobject_cast<QComboBox*>(platform::FindControl(controls, fq::id::kFirstOptionList + i));
    // Text typed into the edit field is no choice and must not become one.
    if (QComboBox* combo = m_lists[at])
      combo->setInsertPolicy(QComboBox::NoInsert);
  }
  for (int i = 0; i < parts::kOptionCheckCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    m_checks[at] = qobject_cast<QAbstractButton*>(
        platform::FindControl(controls, fq::id::kFirstOptionCheck + i));
  }
}

void COptionPanelView::Show() {
  for (int i = 0; i < parts::kOptionListCount; ++i)
    ShowList(i);
  for (int i = 0; i < parts::kOptionCheckCount; ++i)
    ShowCheck(i);
}

void COptionPanelView::ShowList(int index) {
  const parts::OptionListSlot& slot = m_model.List(index);
  if (QGroupBox* group = m_groups[static_cast<std::size_t>(index)])
    group->setTitle(FromUtf8(slot.caption));
  QComboBox* combo = m_lists[static_cast<std::size_t>(index)];
  if (!combo)
    return;
  const QSignalBlocker blocker(combo);
  const std::vector<parts::ChoiceItem>& items = slot.list.Items();
  // Refilling only on a change keeps an open popup's list intact.
  if (!SameItems(combo, items)) {
    combo->clear();
    for (const parts::ChoiceItem& item : items)
      combo->addItem(FromUtf8(item.text), item.data);
  }
  combo->setCurrentIndex(slot.list.Selected());
  if (slot.list.Selected() < 0 && combo->isEditable())
    combo->clearEditText();
  combo->setEnabled(slot.list.Enabled());
  combo->setToolTip(QString());
  if (auto* linked = qobject_cast<CMyComboBox*>(combo)) {
    linked->optionKey = slot.optionKey;
    linked->slotIndex = slot.slotIndex;
  }
}

void COptionPanelView::ShowCheck(int index) {
  QAbstractButton* box = m_checks[static_cast<std::size_t>(index)];
  if (!box)
    return;
  const parts::OptionCheckSlot& slot = m_model.Check(index);
  const QSignalBlocker blocker(box);
  box->setText(FromUtf8(slot.caption));
  box->setEnabled(slot.enabled);
  box->setChecked(slot.checked);
  box->setToolTip(FromUtf8(slot.tooltip));
  if (auto* linked = qobject_cast<COptionButton*>(box)) {
    linked->optionKey = slot.optionKey;
    linked->slotIndex = slot.slotIndex;
  }
}
