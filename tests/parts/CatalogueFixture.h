// A small part catalogue built in the test, laid out like the library's:
// contiguous records ended by one whose `listed` is -1.
#pragma once

#include "vantic.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace partstest {

inline PartRecord MakePart(const std::string& name, int partId, int seriesId = 14, int listed = 1) {
  PartRecord part{};
  part.listed = listed;
  std::memcpy(part.name, name.data(), std::min(name.size(), sizeof part.name));
  part.seriesId = static_cast<std::uint16_t>(seriesId);
  part.partId = partId;
  part.flashSize = 32 * 1024;
  part.defaultFill = 0xFF;
  part.ispOptionIndex = -1;
  part.iapOptionIndex = -1;
  part.options[0].present = -1;
  return part;
}

class Catalogue {
 public:
  Catalogue& Add(PartRecord part) {
    parts_.push_back(part);
    return *this;
  }
  // The array with its end record; valid until the next Add.
  const PartRecord* Data() {
    records_ = parts_;
    PartRecord end{};
    end.listed = -1;
    records_.push_back(end);
    return records_.data();
  }

 private:
  std::vector<PartRecord> parts_;
  std::vector<PartRecord> records_;
};

}  // namespace partstest
