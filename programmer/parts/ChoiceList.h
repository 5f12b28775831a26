// The contents of one drop-down list as data: item texts with their item
// data, the selected position and whether the list is enabled. The window
// mirrors it into its combo box; the device cascade works on it alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fq::parts {

struct ChoiceItem {
  std::string text;  // UTF-8
  std::int32_t data = 0;
  bool operator==(const ChoiceItem&) const = default;
};

class ChoiceList {
 public:
  void Clear();
  void Add(std::string text, std::int32_t data);
  // Selects `index`; an index outside the list clears the selection.
  void Select(int index);

  // Position of the item with `data`, searched from the last item down; -1 if none.
  int FindDataFromEnd(std::int32_t data) const;
  std::optional<std::int32_t> SelectedData() const;

  const std::vector<ChoiceItem>& Items() const { return items_; }
  int Size() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  int Selected() const { return selected_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

 private:
  std::vector<ChoiceItem> items_;
  int selected_ = -1;
  bool enabled_ = true;
};

}  // namespace fq::parts
