/*
 * Resolves rows of constant text tables against one process-wide language index. SetLanguageIndex
 * stores the index and TextFor reads it afresh on each call, so text already fetched keeps its old
 * language after a switch and has to be fetched again.
 */
#include "TextTable.h"

#include <atomic>

namespace fq::texts {

namespace {
std::atomic<int> languageIndex{kEnglish};
}  // namespace

int LanguageIndex() {
  return languageIndex.load(std::memory_order_relaxed);
}

void SetLanguageIndex(int index) {
  languageIndex.store(index == kChinese ? kChinese : kEnglish, std::memory_order_relaxed);
}

const char* TextFor(const TextTable& row) {
  return LanguageIndex() == kChinese ? row.chinese : row.english;
}

const TextTable* FindByKey(const TextTable* table, std::int32_t key) {
  if (table == nullptr) {
    return nullptr;
  }
  // Only a row keyed -1 stops the scan, so a table without its end row would be read past its end.
  for (const TextTable* row = table; row->key != kEndOfTable; ++row) {
    if (row->key == key) {
      return row;
    }
  }
  return nullptr;
}

std::string KeyText(const TextTable* table, std::int32_t key) {
  const TextTable* row = FindByKey(table, key);
  // std::string is built straight from the row's pointer, so a blank text must be "" and not a
  // null pointer.
  return row != nullptr ? std::string(TextFor(*row)) : std::string();
}

CaptionParts SplitCaption(std::string_view text) {
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) {
    return {text, {}};
  }
  return {text.substr(0, bar), text.substr(bar + 1)};
}

}  // namespace fq::texts
