/*
 * Turns a part record into a fresh target context. The old contents are wiped first, then the
 * identity, fill byte and option slots come from the record, so settings made for the former part
 * are lost.
 */
#include "PartContext.h"

#include "CodePage.h"

#include <cstring>

namespace fq::parts {

std::string PartDisplayName(const PartRecord& part) {
  return platform::Utf16ToUtf8(
      platform::AnsiToWide(platform::ReadField(part.name, sizeof part.name)));
}

void ResetContextForPart(TargetContext& ctx, const PartRecord& part) {
  std::memset(&ctx, 0, sizeof ctx);
  platform::CopyToField(platform::ReadField(part.name, sizeof part.name), ctx.partName,
                        sizeof ctx.partName);
  ctx.partId = part.partId;
  ctx.ispState = 0xFF;
  ctx.fillUnused = 0;
  ctx.fillByte = part.defaultFill;

  int slot = 0;
  for (int i = 0; i < VANTIC_MAX_OPTIONS && slot < VANTIC_MAX_OPTIONS; ++i) {
    const OptionEntry& entry = part.options[i];
    if (entry.present == -1) {
      break;
    }
    // Skipped definitions do not end the walk, so slot and i can drift apart: present values 1, 0,
    // 1, -1 fill slots 0 and 1 with index 0 and 2, and slot 2 gets the end mark.
    if (entry.present != 1) {
      continue;
    }
    ctx.options[slot].key = entry.key;
    ctx.options[slot].value = entry.defaultValue;
    ctx.options[slot].index = i;
    ++slot;
  }
  if (slot < VANTIC_MAX_OPTIONS) {
    ctx.options[slot].index = -1;
  }
  ctx.saveChipChecksum = ChipChecksumSupported(part) ? 1 : 0;
}

bool SaveVqpAllowed(std::int32_t partId) {
  return partId < 60 || partId > 71;
}

bool ChipChecksumSupported(const PartRecord& part) {
  return part.chipChecksumSupport == 1;
}

}  // namespace fq::parts
