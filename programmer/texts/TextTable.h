// The bilingual text table format of FlashQuill and the process-wide
// language choice that picks a column. Toolkit-free, so that message texts
// can be chosen and checked without widgets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fq::texts {

// One row of a text table. A table is a constant array of rows ended by a row
// whose key is kEndOfTable; that row's texts are empty and never shown. Texts
// are UTF-8. A caption row may carry a tooltip after the first "|".
struct TextTable {
  std::int32_t key;
  const char* english;
  const char* chinese;
};

inline constexpr std::int32_t kEndOfTable = -1;

// The user-interface language: 0 English, 1 Simplified Chinese. Starts at 0.
inline constexpr int kEnglish = 0;
inline constexpr int kChinese = 1;
int LanguageIndex();
// Any value other than kEnglish or kChinese becomes kEnglish, so the index
// can never select a column that does not exist.
void SetLanguageIndex(int index);

// The row's text in the current language.
const char* TextFor(const TextTable& row);

// The first row of `table` with `key`, scanning from the start up to the end
// row; nullptr when the table has no such row (or `table` is nullptr).
const TextTable* FindByKey(const TextTable* table, std::int32_t key);
// The text of that row in the current language; empty when there is none.
std::string KeyText(const TextTable* table, std::int32_t key);

// A caption text split at its first "|". The tooltip is empty when the text
// has no "|". Both views point into the given text.
struct CaptionParts {
  std::string_view caption;
  std::string_view tooltip;
};
CaptionParts SplitCaption(std::string_view text);

}  // namespace fq::texts
