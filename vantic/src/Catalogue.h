// The part catalogue as the C interface hands it out: a contiguous array of
// PartRecord ended by a record whose `listed` is -1, choice texts as block
// handles. A built catalogue never moves or changes and is never freed, so
// addresses and handles given to a program stay valid for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CatalogueText.h"
#include "vantic.h"

namespace vantic {

class Catalogue {
 public:
  // Builds the records; on failure `error` says which part and option is at
  // fault and the result holds only the end record.
  static std::unique_ptr<Catalogue> Build(const std::vector<PartDescription>& parts,
                                          std::string& error);
  // Only the end record.
  static std::unique_ptr<Catalogue> Empty();

  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  PartRecord* Records() { return records_.get(); }
  // The first record with this part id (listed or not), or nullptr.
  const PartRecord* Find(std::int32_t partId) const;
  const PartDescription* FindDescription(std::int32_t partId) const;
  // The first record whose name is `name` exactly, or nullptr.
  const PartRecord* FindByName(const std::string& name) const;

 private:
  Catalogue() = default;

  std::vector<PartDescription> descriptions_;
  std::size_t count_ = 0;  // records before the end record
  std::unique_ptr<PartRecord[]> records_;
  std::vector<std::unique_ptr<char[]>> choiceTexts_;  // named by handles in records_
};

// The catalogue read from `path`. Each path is read once per run; the same
// object is returned afterwards. A missing or bad file gives an empty
// catalogue and `result` an errno value or VANTIC_E_INTERNAL (with the cause
// written to stderr once). Thread-safe.
Catalogue& CatalogueFor(const std::string& path, std::int32_t& result);

}  // namespace vantic
