/*
 * Translates between a part's option table and the option values in the target context. Setting up
 * a part fills the slots from the table and links each to its context entry by key; the Show
 * methods then select what the context holds, while user picks travel the other way and are
 * written into the context. List 0 and list 1 are kept for the ISP and IAP memory sizes when the
 * part has them, and the ISP size limits which IAP sizes are offered. The context must already
 * hold the part's options before the setup, since the links are searched there.
 */
#include "OptionPanelModel.h"

#include "AsciiText.h"
#include "CodePage.h"
#include "OptionChoices.h"
#include "TextTable.h"
#include "vq_process.h"

#include <algorithm>
#include <string_view>

namespace fq::parts {
namespace {

constexpr std::string_view kIspMemoryName = "ISP-memory";
constexpr std::string_view kIapMemoryName = "IAP-memory";
constexpr std::string_view kBootOptionName = "BOOT_MS";
constexpr std::string_view kBootFlashChoice = "Boot Flash";

// 8-bit system text as valid UTF-8.
std::string AnsiToUtf8(std::string_view ansi) {
  return platform::Utf16ToUtf8(platform::AnsiToWide(ansi));
}

std::string RawName(const OptionEntry& entry) {
  return platform::ReadField(entry.name, sizeof entry.name);
}

bool IsMemorySizeName(std::string_view name) {
  return name == kIspMemoryName || name == kIapMemoryName;
}

// Returns a view of the block's own zero-ended text, not a copy. The null test matters because a
// string_view must not be built from a null pointer.
std::string_view ChoiceText(const OptionEntry& entry) {
  if (entry.choices == 0)
    return {};
  const char* text = static_cast<const char*>(vqBlockAddress(entry.choices));
  return text != nullptr ? std::string_view(text) : std::string_view();
}

// The label's English half, or its Chinese half converted from code page 936.
std::string LabelFor(const OptionEntry& entry, int language) {
  const std::string label = platform::ReadField(entry.label, sizeof entry.label);
  const fq::texts::CaptionParts halves = fq::texts::SplitCaption(label);
  if (language == fq::texts::kChinese)
    return platform::GbkToUtf8(halves.tooltip);
  return AnsiToUtf8(halves.caption);
}

}  // namespace

// A ChoiceList starts enabled, so the lists are disabled here until a part fills them.
OptionPanelModel::OptionPanelModel(TargetContext& ctx) : ctx_(ctx) {
  for (OptionListSlot& slot : lists_)
    slot.list.SetEnabled(false);
}

// The order matters: the ISP value must be selected before list 1 is filled, as it sets the size
// limit, and the other lists come after list 1 because they may reuse it. The part is kept by
// pointer and must outlive its use here.
void OptionPanelModel::SetUpForPart(const PartRecord& part) {
  part_ = &part;
  FillList0();
  ShowList0Value();
  FillList1();
  ShowList1Value();
  FillOtherLists();
  ShowOtherListValues();
  SetUpCheckBoxes();
  ShowCheckValues();
}

const OptionEntry* OptionPanelModel::EntryAt(std::int32_t index) const {
  if (part_ == nullptr || index < 0 || index >= VANTIC_MAX_OPTIONS)
    return nullptr;
  return &part_->options[index];
}

// The result is a position in the context's option array, not in the part's table; the entry with
// index -1 ends the search.
int OptionPanelModel::LinkSlot(std::int32_t key) const {
  for (int i = 0; i < VANTIC_MAX_OPTIONS; ++i) {
    if (ctx_.options[i].index == -1)
      break;
    if (ctx_.options[i].key == key)
      return i;
  }
  return -1;
}

// The slot index of -1 keeps a cleared list from writing to the context.
void OptionPanelModel::ClearList(OptionListSlot& slot) {
  slot.caption.clear();
  slot.list.Clear();
  slot.list.SetEnabled(false);
  slot.optionKey = 0;
  slot.slotIndex = -1;
}

// Leaves the list without a selection; a later step selects the value.
void OptionPanelModel::StartList(OptionListSlot& slot, const OptionEntry& entry) {
  slot.caption = AnsiToUtf8(RawName(entry));
  slot.list.Clear();
  slot.list.SetEnabled(true);
  slot.optionKey = entry.key;
  slot.slotIndex = LinkSlot(entry.key);
}

void OptionPanelModel::FillList0() {
  OptionListSlot& slot = lists_[kIspList];
  const OptionEntry* entry = EntryAt(part_ != nullptr ? part_->ispOptionIndex : -1);
  if (entry == nullptr || entry->present != 1) {
    ClearList(slot);
    // List 0 may be given to an ordinary option later, so this flag, not the list's contents,
    // tells whether ISP sizes are available.
    insertIspEnabled_ = false;
    return;
  }
  StartList(slot, *entry);
  for (OptionChoice& choice : ParseChoices(ChoiceText(*entry), kHexBase))
    slot.list.Add(std::move(choice.text), choice.value);
  slot.list.Select(0);
  insertIspEnabled_ = true;
}

void OptionPanelModel::FillList1() {
  OptionListSlot& slot = lists_[kIapList];
  const OptionEntry* entry = EntryAt(part_ != nullptr ? part_->iapOptionIndex : -1);
  if (entry == nullptr || entry->present != 1) {
    ClearList(slot);
    return;
  }
  // Read before StartList empties the list and drops the selection.
  const int remembered = std::max(slot.list.Selected(), 0);
  StartList(slot, *entry);

  // Without an ISP memory nothing is reserved at the top of the flash.
  const std::optional<std::uint32_t> reserved = SelectedIspMemory();
  // With a flash size of 0x10000 and 0x1000 selected for ISP, the limit is 0xF000; from 0x8000,
  // 0xF000 and 0x10000 the first two are listed.
  const std::uint32_t limit = part_->flashSize - reserved.value_or(0);
  for (OptionChoice& choice : ParseChoices(ChoiceText(*entry), kHexBase)) {
    const auto size = static_cast<std::uint32_t>(choice.value);
    slot.list.Add(std::move(choice.text), choice.value);
    // Tested after adding, so the first size that reaches the limit is still offered and ends the
    // list.
    if (size >= limit)
      break;
  }
  // A shorter list moves the old position to its last item; an empty list gives -1, which clears
  // the selection.
  slot.list.Select(std::min(remembered, slot.list.Size() - 1));
}

void OptionPanelModel::FillOtherLists() {
  if (part_ == nullptr) {
    for (int i = 0; i < kOptionListCount; ++i)
      ClearList(lists_[static_cast<std::size_t>(i)]);
    return;
  }
  // A part with an IAP memory keeps list 1 for it even without an ISP
  // memory, so the other lists never take the IAP list's place.
  int next = 0;
  if (part_->iapOptionIndex != -1)
    next = 2;
  else if (part_->ispOptionIndex != -1)
    next = 1;

  // Memory size options are skipped by name because FillList0 and FillList1 handle them. List
  // options beyond the last free slot are left out.
  for (int i = 0; i < VANTIC_MAX_OPTIONS; ++i) {
    const OptionEntry& entry = part_->options[i];
    if (entry.present == -1)
      break;
    if (entry.kind != OPTION_LIST || entry.present != 1 || IsMemorySizeName(RawName(entry)))
      continue;
    if (next >= kOptionListCount)
      break;
    OptionListSlot& slot = lists_[static_cast<std::size_t>(next++)];
    StartList(slot, entry);
    for (OptionChoice& choice : ParseChoices(ChoiceText(entry), kAutomaticBase))
      slot.list.Add(std::move(choice.text), choice.value);
  }
  for (; next < kOptionListCount; ++next)
    ClearList(lists_[static_cast<std::size_t>(next)]);
}

// Takes the part's check options in table order. Tooltips are made in the language current at this
// call.
void OptionPanelModel::SetUpCheckBoxes() {
  const int language = fq::texts::LanguageIndex();
  std::size_t next = 0;
  if (part_ != nullptr) {
    for (int i = 0; i < VANTIC_MAX_OPTIONS && next < checks_.size(); ++i) {
      const OptionEntry& entry = part_->options[i];
      if (entry.present == -1)
        break;
      if (entry.kind != OPTION_CHECK || entry.present != 1)
        continue;
      OptionCheckSlot& box = checks_[next++];
      box.caption = AnsiToUtf8(RawName(entry));
      box.enabled = true;
      box.optionKey = entry.key;
      box.slotIndex = LinkSlot(entry.key);
      box.tooltip = LabelFor(entry, language);
    }
  }
  // Resetting the unused boxes removes the caption and link of the previous part's options.
  for (; next < checks_.size(); ++next)
    checks_[next] = OptionCheckSlot{};
}

// A value that no item carries clears the selection, and TakeSelection then leaves the context
// value as it is.
void OptionPanelModel::SelectSlotValue(OptionListSlot& slot, std::int32_t value) {
  slot.list.Select(slot.list.FindDataFromEnd(value));
}

// If no context entry has the slot's key, the first item chosen by FillList0 stays selected.
void OptionPanelModel::ShowList0Value() {
  if (part_ == nullptr || part_->ispOptionIndex == -1)
    return;
  OptionListSlot& slot = lists_[kIspList];
  for (const OptionValue& option : ctx_.options) {
    if (option.key == slot.optionKey) {
      SelectSlotValue(slot, option.value);
      return;
    }
  }
}

// Looks the value up among the sizes FillList1 kept, so a stored size that was cut off shows as no
// selection.
void OptionPanelModel::ShowList1Value() {
  if (part_ == nullptr || part_->iapOptionIndex == -1)
    return;
  OptionListSlot& slot = lists_[kIapList];
  for (const OptionValue& option : ctx_.options) {
    if (option.key == slot.optionKey) {
      SelectSlotValue(slot, option.value);
      return;
    }
  }
}

void OptionPanelModel::ShowOtherListValues() {
  for (OptionListSlot& slot : lists_) {
    // The memory size lists have their own methods; a slot without a link has no context value to
    // show.
    if (slot.slotIndex == -1 || IsMemorySizeName(slot.caption))
      continue;
    SelectSlotValue(slot, ctx_.options[slot.slotIndex].value);
  }
}

void OptionPanelModel::ShowCheckValues() {
  for (const OptionValue& option : ctx_.options) {
    // Key 0 is skipped because unused boxes carry it and would otherwise match.
    if (option.key == 0)
      continue;
    for (OptionCheckSlot& box : checks_) {
      if (box.optionKey == option.key)
        box.checked = option.value == 1;
    }
  }
}

// Shows changed context values for the part already set up; items, captions and links are not
// rebuilt.
void OptionPanelModel::ShowSlotValues() {
  ShowList0Value();
  ShowList1Value();
  ShowOtherListValues();
  ShowCheckValues();
}

// The one path by which a list's selection reaches the context; without a link or a selection it
// writes nothing.
void OptionPanelModel::TakeSelection(const OptionListSlot& slot) {
  const std::optional<std::int32_t> value = slot.list.SelectedData();
  if (slot.slotIndex != -1 && value)
    ctx_.options[slot.slotIndex].value = *value;
}

// Positions outside the list, such as the -1 of a combo box without a selection, are ignored and
// leave the context unchanged.
void OptionPanelModel::OnListSelection(int list, int position) {
  if (list < 0 || list >= kOptionListCount)
    return;
  OptionListSlot& slot = lists_[static_cast<std::size_t>(list)];
  if (position < 0 || position >= slot.list.Size())
    return;
  slot.list.Select(position);
  TakeSelection(slot);
  if (list != kIspList || part_ == nullptr || part_->ispOptionIndex == -1)
    return;
  // Without an IAP memory, list 1 holds another option that a refill would
  // wipe out.
  if (part_->iapOptionIndex != -1) {
    // A new ISP size moves the limit for the IAP sizes. The refill may change the selected size,
    // so it is written back to the context at once.
    FillList1();
    TakeSelection(lists_[kIapList]);
  }
  // The first ISP item leaves the boot option alone; any later one switches it.
  if (lists_[kIspList].list.Selected() != 0)
    SwitchBootToFlash();
}

void OptionPanelModel::SwitchBootToFlash() {
  // The catalogue spells option names and choices in either letter case.
  for (OptionListSlot& slot : lists_) {
    if (!platform::EqualsIgnoringAsciiCase(slot.caption, kBootOptionName))
      continue;
    // The search starts after the first item and wraps around to it.
    const int count = slot.list.Size();
    // With three items the positions tried are 1, 2, 0. An empty list skips the loop, so the
    // remainder is never taken with a count of 0.
    for (int step = 1; step <= count; ++step) {
      const int position = step % count;
      if (platform::StartsWithIgnoringAsciiCase(
              slot.list.Items()[static_cast<std::size_t>(position)].text, kBootFlashChoice)) {
        slot.list.Select(position);
        break;
      }
    }
    // Runs even when no item matched, in which case the existing selection is written again.
    TakeSelection(slot);
    return;
  }
}

// Keeps the box state in the model even without a link; the context receives just 1 or 0.
void OptionPanelModel::OnCheckClick(int box, bool checked) {
  if (box < 0 || box >= kOptionCheckCount)
    return;
  OptionCheckSlot& check = checks_[static_cast<std::size_t>(box)];
  check.checked = checked;
  if (check.slotIndex != -1)
    ctx_.options[check.slotIndex].value = checked ? 1 : 0;
}

// Takes the last item, so it relies on the choices being listed in ascending order.
std::optional<std::uint32_t> OptionPanelModel::LargestIspMemory() const {
  const ChoiceList& list = lists_[kIspList].list;
  if (!insertIspEnabled_ || list.Empty())
    return std::nullopt;
  return static_cast<std::uint32_t>(list.Items().back().data);
}

std::optional<std::uint32_t> OptionPanelModel::SelectedIspMemory() const {
  if (!insertIspEnabled_)
    return std::nullopt;
  const std::optional<std::int32_t> data = lists_[kIspList].list.SelectedData();
  if (!data)
    return std::nullopt;
  return static_cast<std::uint32_t>(*data);
}

// Picks the first size that holds the code: with 0, 0x1000 and 0x2000 offered, a code size of
// 0x1800 selects position 2. When none is large enough, nothing changes and false is returned.
bool OptionPanelModel::SelectIspMemoryFor(std::uint32_t codeSize) {
  if (!insertIspEnabled_)
    return false;
  const std::vector<ChoiceItem>& items = lists_[kIspList].list.Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (static_cast<std::uint32_t>(items[i].data) >= codeSize) {
      // Goes through the same path as a user pick, so the IAP sizes and the boot option follow.
      OnListSelection(kIspList, static_cast<int>(i));
      return true;
    }
  }
  return false;
}

}  // namespace fq::parts
