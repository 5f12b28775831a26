/*
 * Narrows the choice from type to series to part, each list being filled from the selection in the
 * list above it. Every path that ends in a part goes through SelectPart, which sets the current
 * part and the remembered name, resets the target context and calls the hook. The tables and the
 * catalogue are walked up to a row flagged -1, so that end row must exist. Records are handed out
 * as pointers into the catalogue, which therefore has to outlive their use.
 */
#include "DeviceSelection.h"

#include "PartContext.h"

namespace fq::parts {
namespace {

// The cascade's rules for what each list offers.
bool TypeShown(const McuTypeRow& row) {
  // A flag of 0 hides a row without ending the table; the loops stop at -1 alone.
  return row.shown == 1;
}

bool SeriesShown(const SeriesRow& row, std::int32_t typeId) {
  return row.shown == 1 && row.typeId == typeId;
}

bool PartListed(const PartRecord& record, std::int32_t seriesId) {
  return record.listed == 1 && record.seriesId == seriesId;
}

}  // namespace

DeviceSelection::DeviceSelection(TargetContext& ctx, const McuTypeRow* types,
                                 const SeriesRow* series)
    : ctx_(ctx), typeTable_(types), seriesTable_(series) {}

// With the built-in tables one type is shown, id 2, so the type list is disabled, and the series
// with ids 14 and 15 are offered next.
void DeviceSelection::Start() {
  types_.Clear();
  for (const McuTypeRow* row = typeTable_; row->shown != -1; ++row) {
    if (TypeShown(*row)) {
      types_.Add(row->name, row->typeId);
    }
  }
  if (types_.Empty()) {
    return;
  }
  types_.Select(0);
  if (types_.Size() == 1) {
    types_.SetEnabled(false);
  }
  FillSeriesList();
}

void DeviceSelection::ChooseType(int index) {
  types_.Select(index);
  FillSeriesList();
}

// When the series has no listed part, the part list ends up empty but the current part stays as it
// was, because SelectPart is not reached.
void DeviceSelection::ChooseSeries(int index) {
  series_.Select(index);
  FillPartList();
  if (!parts_.Empty()) {
    parts_.Select(0);
    SelectPart();
  }
}

void DeviceSelection::ChoosePart(int index) {
  parts_.Select(index);
  SelectPart();
}

// Rebuilds the item texts without running the cascade: neither the part list nor the target
// context is touched, so option values already set survive a language change.
void DeviceSelection::RetitleSeries() {
  const auto typeId = types_.SelectedData();
  if (!typeId) {
    return;
  }
  // The same rows in the same order, so the pick and the state carry over.
  ChoiceList renamed;
  for (const SeriesRow* row = seriesTable_; row->shown != -1; ++row) {
    if (SeriesShown(*row, *typeId)) {
      renamed.Add(SeriesName(*row), row->seriesId);
    }
  }
  renamed.Select(series_.Selected());
  renamed.SetEnabled(series_.Enabled());
  series_ = std::move(renamed);
}

// Prefers the series of the remembered part and otherwise takes the first one. The remembered name
// must be looked up before any SelectPart call, which overwrites it.
void DeviceSelection::FillSeriesList() {
  series_.Clear();
  const auto typeId = types_.SelectedData();
  if (typeId) {
    for (const SeriesRow* row = seriesTable_; row->shown != -1; ++row) {
      if (SeriesShown(*row, *typeId)) {
        series_.Add(SeriesName(*row), row->seriesId);
      }
    }
  }
  if (series_.Empty()) {
    return;
  }

  const PartRecord* remembered = partNo_.empty() ? nullptr : FindByName(partNo_);
  if (remembered) {
    // If the part belongs to a series that is not offered here, the search gives -1, the selection
    // is cleared, and the code below falls back to the first series.
    series_.Select(series_.FindDataFromEnd(remembered->seriesId));
  }
  if (remembered && series_.Selected() >= 0) {
    FillPartList();
    int index = parts_.FindDataFromEnd(remembered->partId);
    // Found by name but not listed: the series' first part stands in, so a
    // part is always selected when the series has one.
    if (index < 0 && !parts_.Empty()) {
      index = 0;
    }
    parts_.Select(index);
    if (index >= 0) {
      SelectPart();
    }
    return;
  }

  series_.Select(0);
  FillPartList();
  if (!parts_.Empty()) {
    parts_.Select(0);
    SelectPart();
  }
}

// Leaves the new list without a selection; the caller has to select an item and then call
// SelectPart.
void DeviceSelection::FillPartList() {
  parts_.Clear();
  const auto seriesId = series_.SelectedData();
  if (!seriesId || !catalogue_) {
    return;
  }
  for (const PartRecord* record = catalogue_; record->listed != -1; ++record) {
    if (PartListed(*record, *seriesId)) {
      parts_.Add(PartDisplayName(*record), record->partId);
    }
  }
}

bool DeviceSelection::SelectPart() {
  const auto partId = parts_.SelectedData();
  if (!partId) {
    return false;
  }
  const PartRecord* record = FindById(*partId);
  if (!record) {
    return false;
  }
  // The current part and the remembered name are in place before the hook runs, so it can query
  // them. Selecting the part that is already current resets the context and calls the hook again.
  current_ = record;
  partNo_ = PartDisplayName(*record);
  ResetContextForPart(ctx_, *record);
  if (onPartSelected_) {
    onPartSelected_(*record);
  }
  return true;
}

// Searches the series list as filled now and does not switch the type, so a part of another type
// is refused.
bool DeviceSelection::SelectListedPart(const PartRecord& part) {
  const int seriesIndex = series_.FindDataFromEnd(part.seriesId);
  if (seriesIndex < 0) {
    return false;
  }
  // Copies are needed because FillPartList overwrites the part list before it is known whether the
  // part is in it.
  const ChoiceList series = series_;
  const ChoiceList parts = parts_;
  series_.Select(seriesIndex);
  FillPartList();
  const int partIndex = parts_.FindDataFromEnd(part.partId);
  if (partIndex >= 0) {
    parts_.Select(partIndex);
    if (SelectPart()) {
      return true;
    }
  }
  series_ = series;
  parts_ = parts;
  return false;
}

std::vector<ListedPart> DeviceSelection::ListedParts() const {
  std::vector<ListedPart> listed;
  if (!catalogue_) {
    return listed;
  }
  for (const McuTypeRow* type = typeTable_; type->shown != -1; ++type) {
    if (!TypeShown(*type)) {
      continue;
    }
    for (const SeriesRow* series = seriesTable_; series->shown != -1; ++series) {
      if (!SeriesShown(*series, type->typeId)) {
        continue;
      }
      for (const PartRecord* record = catalogue_; record->listed != -1; ++record) {
        if (PartListed(*record, series->seriesId)) {
          listed.push_back({record, PartDisplayName(*record), type->name, SeriesName(*series)});
        }
      }
    }
  }
  return listed;
}

// Ignores the listed flag, so a hidden part can be found too; FillSeriesList then uses its series
// and falls back to that series' first part.
const PartRecord* DeviceSelection::FindByName(const std::string& name) const {
  if (!catalogue_) {
    return nullptr;
  }
  for (const PartRecord* record = catalogue_; record->listed != -1; ++record) {
    if (PartDisplayName(*record) == name) {
      return record;
    }
  }
  return nullptr;
}

const PartRecord* DeviceSelection::FindById(std::int32_t partId) const {
  if (!catalogue_) {
    return nullptr;
  }
  for (const PartRecord* record = catalogue_; record->listed != -1; ++record) {
    if (record->partId == partId) {
      return record;
    }
  }
  return nullptr;
}

}  // namespace fq::parts
