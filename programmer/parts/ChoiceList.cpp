/*
 * Keeps the selected position either at -1 or inside the items: Clear drops the selection along
 * with the items, and Select checks against the current size, which is why SelectedData can index
 * without a check of its own.
 */
#include "ChoiceList.h"

#include <utility>

namespace fq::parts {

void ChoiceList::Clear() {
  items_.clear();
  selected_ = -1;
}

void ChoiceList::Add(std::string text, std::int32_t data) {
  items_.push_back({std::move(text), data});
}

void ChoiceList::Select(int index) {
  selected_ = (index >= 0 && index < Size()) ? index : -1;
}

int ChoiceList::FindDataFromEnd(std::int32_t data) const {
  for (int i = Size() - 1; i >= 0; --i) {
    if (items_[static_cast<std::size_t>(i)].data == data) {
      return i;
    }
  }
  return -1;
}

std::optional<std::int32_t> ChoiceList::SelectedData() const {
  if (selected_ < 0) {
    return std::nullopt;
  }
  return items_[static_cast<std::size_t>(selected_)].data;
}

}  // namespace fq::parts
