// The device cascade MCU type -> series -> part over the built-in tables and
// the library's part catalogue. The three lists are plain data (ChoiceList);
// the window mirrors them and reports the user's picks back here.
//
// Guarantees:
//  - CurrentPart() only changes through a successful part selection, and is
//    then always a listed part of the catalogue; with an empty catalogue it
//    stays none.
//  - A part selection resets the target context for the part before the
//    part-selected hook runs, so the hook sees the fresh record.
//  - A remembered part that is found by name but is not in the filled part
//    list falls back to the first part of its series.
//  - ListedParts() names exactly the parts the lists can offer, by the same
//    rules the cascade fills them with.
#pragma once

#include "ChoiceList.h"
#include "DeviceTables.h"
#include "vantic.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fq::parts {

// A part the lists offer, with the type and series that lead to it.
struct ListedPart {
  const PartRecord* record = nullptr;
  std::string name;
  std::string type;
  std::string series;
};

class DeviceSelection {
 public:
  // The steps of a part selection that belong to the window: command states,
  // option panel and flash page reset.
  using PartSelectedHook = std::function<void(const PartRecord&)>;

  explicit DeviceSelection(TargetContext& ctx, const McuTypeRow* types = McuTypeTable,
                           const SeriesRow* series = SeriesTable);

  // The library's catalogue, ended by a record whose `listed` is -1; nullptr
  // is an empty catalogue.
  void SetCatalogue(const PartRecord* catalogue) { catalogue_ = catalogue; }
  // The remembered part name (exact, case-sensitive match); every part
  // selection replaces it with the selected part's name.
  void SetRememberedPart(std::string name) { partNo_ = std::move(name); }
  const std::string& RememberedPart() const { return partNo_; }
  void SetPartSelectedHook(PartSelectedHook hook) { onPartSelected_ = std::move(hook); }

  // Fills the type list and runs the cascade down to a selected part.
  void Start();

  // The user's picks in the three lists.
  void ChooseType(int index);
  void ChooseSeries(int index);
  void ChoosePart(int index);

  // Renames the series list's items for the current language, keeping the
  // pick and the part.
  void RetitleSeries();

  // The cascade steps, also used by project loading.
  void FillSeriesList();
  void FillPartList();
  // Makes the selected part list item the current part. Returns false and
  // leaves everything as it was when no item is selected or its part id is
  // not in the catalogue.
  bool SelectPart();
  // Shows `part` as a project names it: its series in the series list, the
  // refilled part list with the part selected, then the part selection.
  // Returns false and leaves the lists and the current part as they were
  // when the series is not offered or the part is not listed in it.
  bool SelectListedPart(const PartRecord& part);

  // Every part the lists offer: shown types in table order, their shown
  // series, the listed parts of each series in catalogue order.
  std::vector<ListedPart> ListedParts() const;

  const ChoiceList& Types() const { return types_; }
  const ChoiceList& Series() const { return series_; }
  const ChoiceList& Parts() const { return parts_; }
  const PartRecord* CurrentPart() const { return current_; }

 private:
  const PartRecord* FindByName(const std::string& name) const;
  const PartRecord* FindById(std::int32_t partId) const;

  TargetContext& ctx_;
  const McuTypeRow* typeTable_;
  const SeriesRow* seriesTable_;
  const PartRecord* catalogue_ = nullptr;
  const PartRecord* current_ = nullptr;
  std::string partNo_;
  PartSelectedHook onPartSelected_;
  ChoiceList types_;
  ChoiceList series_;
  ChoiceList parts_;
};

}  // namespace fq::parts
