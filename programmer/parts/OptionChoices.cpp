/*
 * Turns a choice string into items by cutting it at the separators and reading the number of each
 * field with ParseUnsigned. Malformed input raises no error: fields without a number part are
 * dropped and bad digits end a number early.
 */
#include "OptionChoices.h"

#include "AsciiText.h"

#include "CodePage.h"

namespace fq::parts {
namespace {

// The 99 exceeds every usable base, so any other character ends the number.
int DigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  return 99;
}

// Demands a hex digit after the x; "0xG" is therefore read as a plain 0 that stops at the x.
bool HasHexPrefix(std::string_view text, std::size_t at) {
  return at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
         DigitValue(text[at + 2]) < 16;
}

}  // namespace

std::uint32_t ParseUnsigned(std::string_view text, int base) {
  std::size_t at = 0;
  while (at < text.size() && platform::kAsciiWhiteSpace.find(text[at]) != std::string_view::npos)
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if ((base == 0 || base == 16) && HasHexPrefix(text, at)) {
    base = 16;
    at += 2;
  } else if (base == 0) {
    base = (at < text.size() && text[at] == '0') ? 8 : 10;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (; at < text.size(); ++at) {
    const int digit = DigitValue(text[at]);
    if (digit >= base)
      break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      // Holding the value at the 32-bit limit keeps the next multiplication within 64 bits,
      // however many digits follow.
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow)
    return 0xFFFFFFFFu;
  const auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

// With base 16, "A,B,10|C" gives one choice, text "A,B" with value 16; "C" has no comma and is
// dropped.
std::vector<OptionChoice> ParseChoices(std::string_view text, int base) {
  std::vector<OptionChoice> choices;
  std::size_t start = 0;
  // The start may equal the size, as after a trailing "|"; that yields an empty field, and the
  // next start ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('|', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view field = text.substr(start, end - start);
    start = end + 1;
    if (field.empty())
      continue;
    const std::size_t comma = field.rfind(',');
    if (comma == std::string_view::npos)
      continue;
    OptionChoice choice;
    choice.text = platform::Utf16ToUtf8(platform::AnsiToWide(field.substr(0, comma)));
    choice.value = static_cast<std::int32_t>(ParseUnsigned(field.substr(comma + 1), base));
    choices.push_back(std::move(choice));
  }
  return choices;
}

}  // namespace fq::parts
