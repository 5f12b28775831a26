/*
 * Decides which characters the entry fields take and converts between field text and 32-bit
 * values. The character rules and the parser are separate, so ParseHexValue copes with text that
 * was never filtered.
 */
#include "HexEntry.h"

#include "AsciiText.h"

#include <cstdio>

namespace fq::widgets {
namespace {

bool IsDecimalDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool IsHexDigit(char32_t c) {
  return IsDecimalDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
constexpr char32_t kBackspace = 8;
constexpr char32_t kFormFeed = 12;

}  // namespace

bool HexEntryAccepts(char32_t c) {
  return IsHexDigit(c) || c == kBackspace || c == kFormFeed;
}

EntryAction FilteredEntryAction(std::int32_t mode, char32_t c) {
  switch (static_cast<EntryMode>(mode)) {
    case EntryMode::Any:
      return EntryAction::Pass;
    case EntryMode::Decimal:
      if (c == U'.')
        return EntryAction::NextField;
      return IsDecimalDigit(c) || c == kBackspace ? EntryAction::Pass : EntryAction::Discard;
    case EntryMode::Hexadecimal:
      return IsHexDigit(c) || c == kBackspace ? EntryAction::Pass : EntryAction::Discard;
  }
  // Modes the owner never sets filter nothing, like mode 0.
  return EntryAction::Pass;
}

std::uint32_t ParseHexValue(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
    ++at;
  // The prefix is skipped only when a hexadecimal digit follows; the length test keeps at + 2
  // inside the text. A lone "0x" therefore reads as its leading 0.
  if (text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
      platform::HexDigitValue(text[at + 2]) >= 0)
    at += 2;
  std::uint32_t value = 0;
  // Stops at the first other character, so "12G4" gives 0x12. Older digits shift out at the top:
  // "123456789" gives 0x23456789.
  for (; at < text.size() && platform::HexDigitValue(text[at]) >= 0; ++at)
    value = value << 4 | static_cast<std::uint32_t>(platform::HexDigitValue(text[at]));
  return value;
}

std::string FormatHexValue(std::uint32_t value) {
  // Eight digits and the terminator need 9 of the 12 bytes.
  char text[12];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace fq::widgets
