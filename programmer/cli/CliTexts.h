// The command line's own texts in both languages, beside the window's tables,
// and the substitution of their "%s" fields.
#pragma once

#include "TextTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fq::cli {

extern const texts::TextTable CliTexts[];

inline constexpr std::int32_t kTextUnknownArgument = 1;
inline constexpr std::int32_t kTextMissingValue = 2;
inline constexpr std::int32_t kTextBadValue = 3;
inline constexpr std::int32_t kTextRequired = 4;
inline constexpr std::int32_t kTextConflict = 5;
inline constexpr std::int32_t kTextUnknownCommand = 6;
inline constexpr std::int32_t kTextNotForCommand = 7;
inline constexpr std::int32_t kTextFilesNeedKeep = 8;
inline constexpr std::int32_t kTextFillNeedsFillUnused = 9;
inline constexpr std::int32_t kTextUnknownPart = 10;
inline constexpr std::int32_t kTextUnknownOption = 11;
inline constexpr std::int32_t kTextBadOptionValue = 12;
inline constexpr std::int32_t kTextNoIspMemory = 13;
inline constexpr std::int32_t kTextNoDataArea = 14;
inline constexpr std::int32_t kTextProjectAsFile = 15;
inline constexpr std::int32_t kTextImageComposed = 16;
inline constexpr std::int32_t kTextWriteFailed = 17;
inline constexpr std::int32_t kTextProjectSaved = 18;
inline constexpr std::int32_t kTextProjectLoaded = 19;
inline constexpr std::int32_t kTextProjectNotLoaded = 20;
inline constexpr std::int32_t kTextNoChipChecksum = 21;
inline constexpr std::int32_t kTextNoCustomerString = 22;
inline constexpr std::int32_t kTextSaveNotAllowed = 23;
inline constexpr std::int32_t kTextSerialAddress = 24;
inline constexpr std::int32_t kTextSerialString = 25;
inline constexpr std::int32_t kTextOffLineStored = 26;
inline constexpr std::int32_t kTextPartsListed = 27;
inline constexpr std::int32_t kTextLibraryResult = 28;
inline constexpr std::int32_t kTextInternalError = 29;
inline constexpr std::int32_t kTextNoPart = 30;
inline constexpr std::int32_t kTextChecksumRead = 31;
inline constexpr std::int32_t kTextIspNotInserted = 32;
inline constexpr std::int32_t kTextBadAdapter = 33;
inline constexpr std::int32_t kTextHistoryNotRecorded = 34;
inline constexpr std::int32_t kTextHistoryListed = 35;
inline constexpr std::int32_t kTextHistoryWaiting = 36;

// The text of `key` in the current language with each "%s" replaced, in
// order, by the next of `fields`. Fields go in as text, never as formats.
std::string CliText(std::int32_t key, const std::vector<std::string>& fields = {});
// The same substitution on any text.
std::string FillFields(std::string text, const std::vector<std::string>& fields);

}  // namespace fq::cli
