// The "Hardware Option Setting" panel as data: six choice lists, fourteen
// check boxes and the availability of Insert ISP-code, driven by the
// selected part's option definitions. The window mirrors this state into its
// controls and reports the user's picks back here; project loading and ISP
// code insertion use the same operations.
//
// Guarantees:
//  - Every value the panel changes is written to the option slots of the
//    target context given at construction, and only through a control's
//    linked slot (slotIndex), which always names a used slot or is -1.
//  - List 0 shows the "ISP-memory" option and list 1 the "IAP-memory"
//    option; list 1 offers the IAP sizes below the room that list 0's ISP
//    size leaves in the flash, plus the first size that reaches it.
//  - Options beyond six lists or fourteen check boxes get no control; their
//    slots keep the values they have.
//  - Nothing here reads a record field beyond its declared size, and an
//    option index outside the part's definitions counts as no option.
#pragma once

#include "ChoiceList.h"
#include "vantic.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace fq::parts {

inline constexpr int kOptionListCount = 6;
inline constexpr int kOptionCheckCount = 14;
inline constexpr int kIspList = 0;
inline constexpr int kIapList = 1;

// One drop-down list with its group box caption. The list's own enabled
// flag is the control's.
struct OptionListSlot {
  std::string caption;  // the option's name, UTF-8; empty when unused
  ChoiceList list;
  std::int32_t optionKey = 0;  // 0 when unused
  int slotIndex = -1;          // linked option slot, -1 when none
};

struct OptionCheckSlot {
  std::string caption;  // the option's name, UTF-8
  bool enabled = false;
  std::int32_t optionKey = 0;
  int slotIndex = -1;
  bool checked = false;
  std::string tooltip;  // in the current language, UTF-8
};

class OptionPanelModel {
 public:
  explicit OptionPanelModel(TargetContext& ctx);

  // The part whose definitions drive the panel; nullptr clears it. The
  // record must stay alive while it is set.
  void SetPart(const PartRecord* part) { part_ = part; }
  const PartRecord* part() const { return part_; }

  // The whole set-up of a part selection, in its fixed order: fill and show
  // list 0, fill and show list 1, fill and show the other lists, set up and
  // show the check boxes. The context's option slots must already hold the
  // part's defaults.
  void SetUpForPart(const PartRecord& part);

  // The single steps, for project loading and language changes.
  void FillList0();
  void FillList1();
  void FillOtherLists();
  // Also renews captions and tooltips after a language change; check states
  // of used boxes are kept.
  void SetUpCheckBoxes();
  void ShowList0Value();
  void ShowList1Value();
  void ShowOtherListValues();
  void ShowCheckValues();
  // All four show steps above.
  void ShowSlotValues();

  // The user picked `position` in list `list` (0..5). The linked slot takes
  // the item's value; a new ISP memory size refills list 1 and may switch the
  // "BOOT_MS" option to its boot-flash choice. Positions outside the list
  // are ignored.
  void OnListSelection(int list, int position);
  // The user clicked check box `box` (0..13), which is now `checked`.
  void OnCheckClick(int box, bool checked);

  // ISP code insertion: the largest ISP memory (list 0's last item), none
  // when the list is empty.
  std::optional<std::uint32_t> LargestIspMemory() const;
  // The ISP memory size chosen in list 0, if any.
  std::optional<std::uint32_t> SelectedIspMemory() const;
  // Selects the smallest ISP memory that holds `codeSize` bytes (the first
  // item from the top whose size is at least `codeSize`) as if the user had
  // picked it. False, with nothing changed, when no size is large enough.
  bool SelectIspMemoryFor(std::uint32_t codeSize);

  const OptionListSlot& List(int list) const { return lists_.at(static_cast<std::size_t>(list)); }
  const OptionCheckSlot& Check(int box) const { return checks_.at(static_cast<std::size_t>(box)); }
  bool InsertIspEnabled() const { return insertIspEnabled_; }

 private:
  const OptionEntry* EntryAt(std::int32_t index) const;
  int LinkSlot(std::int32_t key) const;
  void ClearList(OptionListSlot& slot);
  void StartList(OptionListSlot& slot, const OptionEntry& entry);
  void TakeSelection(const OptionListSlot& slot);
  void SelectSlotValue(OptionListSlot& slot, std::int32_t value);
  void SwitchBootToFlash();

  TargetContext& ctx_;
  const PartRecord* part_ = nullptr;
  std::array<OptionListSlot, kOptionListCount> lists_;
  std::array<OptionCheckSlot, kOptionCheckCount> checks_;
  bool insertIspEnabled_ = false;
};

}  // namespace fq::parts
