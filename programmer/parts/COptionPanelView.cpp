/*
 * Copies the state of an OptionPanelModel into Qt widgets, in one direction. The constructor looks
 * the widgets up by consecutive ids and keeps the pointers, which may be null. Show then walks the
 * lists and the check boxes, and each step reads its slot from the model again, so the view keeps
 * no copy of the state and must be shown again after the model changes.
 */
#include "COptionPanelView.h"

#include "CMyComboBox.h"
#include "COptionButton.h"
#include "Dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QSignalBlocker>

namespace fq::parts {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Texts count as well as data, so a list whose item texts were merely translated is refilled too.
bool SameItems(const QComboBox* combo, const std::vector<ChoiceItem>& items) {
  if (combo->count() != static_cast<int>(items.size()))
    return false;
  for (int i = 0; i < combo->count(); ++i) {
    const ChoiceItem& item = items[static_cast<std::size_t>(i)];
    if (combo->itemText(i) != FromUtf8(item.text) || combo->itemData(i).toInt() != item.data)
      return false;
  }
  return true;
}

}  // namespace

COptionPanelView::COptionPanelView(QWidget* controls, const OptionPanelModel& model)
    : model_(model) {
  // A missing control, or one of another widget class, leaves a null entry here, which ShowList
  // and ShowCheck test before use.
  for (int i = 0; i < kOptionListCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    groups_[at] = qobject_cast<QGroupBox*>(
        platform::FindControl(controls, fq::texts::id::kFirstOptionGroup + i));
    lists_[at] = qobject_cast<QComboBox*>(
        platform::FindControl(controls, fq::texts::id::kFirstOptionList + i));
    // Text typed into the edit field is no choice and must not become one.
    if (QComboBox* combo = lists_[at])
      combo->setInsertPolicy(QComboBox::NoInsert);
  }
  for (int i = 0; i < kOptionCheckCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    checks_[at] = qobject_cast<QAbstractButton*>(
        platform::FindControl(controls, fq::texts::id::kFirstOptionCheck + i));
  }
}

void COptionPanelView::Show() {
  for (int i = 0; i < kOptionListCount; ++i)
    ShowList(i);
  for (int i = 0; i < kOptionCheckCount; ++i)
    ShowCheck(i);
}

void COptionPanelView::ShowList(int index) {
  const OptionListSlot& slot = model_.List(index);
  if (QGroupBox* group = groups_[static_cast<std::size_t>(index)])
    group->setTitle(FromUtf8(slot.caption));
  QComboBox* combo = lists_[static_cast<std::size_t>(index)];
  if (!combo)
    return;
  // Must come before the refill: adding the first item to an empty combo box can make it current
  // and emit currentIndexChanged.
  const QSignalBlocker blocker(combo);
  const std::vector<ChoiceItem>& items = slot.list.Items();
  // Refilling only on a change keeps an open popup's list intact.
  if (!SameItems(combo, items)) {
    combo->clear();
    for (const ChoiceItem& item : items)
      combo->addItem(FromUtf8(item.text), item.data);
  }
  // Set after the refill, since clear and addItem move the current index themselves. The model's
  // -1 means no selection.
  combo->setCurrentIndex(slot.list.Selected());
  // An editable combo box has text of its own, which must not look like a pick when nothing is
  // selected.
  if (slot.list.Selected() < 0 && combo->isEditable())
    combo->clearEditText();
  combo->setEnabled(slot.list.Enabled());
  combo->setToolTip(QString());
  // The link is renewed on each showing because the same control may stand for a different option
  // after a part change.
  if (auto* linked = qobject_cast<fq::widgets::CMyComboBox*>(combo)) {
    linked->optionKey = slot.optionKey;
    linked->slotIndex = slot.slotIndex;
  }
}

void COptionPanelView::ShowCheck(int index) {
  QAbstractButton* box = checks_[static_cast<std::size_t>(index)];
  if (!box)
    return;
  const OptionCheckSlot& slot = model_.Check(index);
  const QSignalBlocker blocker(box);
  box->setText(FromUtf8(slot.caption));
  box->setEnabled(slot.enabled);
  box->setChecked(slot.checked);
  box->setToolTip(FromUtf8(slot.tooltip));
  if (auto* linked = qobject_cast<fq::widgets::COptionButton*>(box)) {
    linked->optionKey = slot.optionKey;
    linked->slotIndex = slot.slotIndex;
  }
}

}  // namespace fq::parts
