/*
 * Looks up a project's part in the catalogue and gathers what the flash page shows about the
 * loaded code.
 */
#include "LoadProject.h"

#include "CodeBuffer.h"
#include "RecordFields.h"

namespace fq::project {

const PartRecord* FindCataloguePart(const PartRecord* catalogue, std::int32_t partId) {
  if (catalogue == nullptr)
    return nullptr;
  // The walk has no length to go by, so the array must end with a record whose listed is -1.
  for (const PartRecord* record = catalogue; record->listed != -1; ++record) {
    if (record->partId == partId)
      return record;
  }
  return nullptr;
}

buffer::PageFacts ProjectPageFacts(const TargetContext& ctx, const PartRecord& part,
                                   const std::string& path, const std::string& modifiedTime) {
  buffer::PageFacts facts;
  facts.filePath = path + "(" + adapter::ReadRecordField(ctx.codeFileName) + ")";
  facts.modifiedTime = modifiedTime;
  facts.size = ctx.codeSize;
  facts.sums.sum = ctx.codeChecksum;
  // Code that fills the flash leaves no gap for fill bytes, so its own checksum serves for the
  // chip.
  facts.sums.chip =
      ctx.codeSize < part.flashSize
          ? buffer::ChipChecksumFrom(ctx.codeChecksum, ctx.codeSize, ctx.fillByte, part.flashSize)
          : ctx.codeChecksum;
  return facts;
}

}  // namespace fq::project
