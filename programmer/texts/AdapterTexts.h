// The texts of the adapter choice: the window menu's item, the Adapter
// dialog and its messages, in English and Simplified Chinese.
#pragma once

#include "TextTable.h"

namespace fq::texts {

// The window menu's item that opens the Adapter dialog (key 0).
extern const TextTable AdapterMenuItem[];

// Adapter dialog.
extern const TextTable AdapterTitle[];
extern const TextTable AdapterTexts[];

// The dialog's messages.
extern const TextTable AdapterMessages[];
// A format whose "%s" takes the refused address.
inline constexpr std::int32_t kAdapterBadAddress = 1;

}  // namespace fq::texts
