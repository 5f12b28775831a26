// The texts of the run history: the window menu's item, the History dialog,
// its table's column titles and its messages, in English and Simplified
// Chinese.
#pragma once

#include "TextTable.h"

namespace fq::texts {

// The window menu's item that opens the History dialog (key 0).
extern const TextTable HistoryMenuItem[];

// History dialog.
extern const TextTable HistoryTitle[];
extern const TextTable HistoryTexts[];

// The table's column titles, keyed by column number from 0.
extern const TextTable HistoryColumns[];

// The dialog's other texts and messages.
extern const TextTable HistoryMessages[];
// The result list's three items.
inline constexpr std::int32_t kHistoryAllResults = 1;
inline constexpr std::int32_t kHistoryPassOnly = 2;
inline constexpr std::int32_t kHistoryFailOnly = 3;
// The part list's first item.
inline constexpr std::int32_t kHistoryAllParts = 4;
// %1: what was typed.
inline constexpr std::int32_t kHistoryBadFrom = 5;
inline constexpr std::int32_t kHistoryBadTo = 6;
// %1: the first day, %2: the last.
inline constexpr std::int32_t kHistoryToBeforeFrom = 7;
// %1: runs shown, %2: runs in the history.
inline constexpr std::int32_t kHistoryCount = 8;
// %1: the history file, %2: why.
inline constexpr std::int32_t kHistoryOpenFailed = 9;
// %1: the chosen file, %2: why.
inline constexpr std::int32_t kHistoryExportFailed = 10;
// %1: the settings file.
inline constexpr std::int32_t kHistorySwitchFailed = 11;
inline constexpr std::int32_t kHistoryCsvFilter = 12;
// The day fields' placeholder.
inline constexpr std::int32_t kHistoryDayHint = 13;

}  // namespace fq::texts
