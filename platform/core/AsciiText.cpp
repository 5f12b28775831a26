/*
 * Builds whole-string case mapping, comparison and trimming on the per-character case functions.
 * Comparison folds both sides character by character without making copies, while the trimming
 * functions return views into the caller's text, which must outlive them.
 */
#include "AsciiText.h"

namespace platform {

std::string AsciiToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = AsciiToLower(c);
  return out;
}

std::string AsciiToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = AsciiToUpper(c);
  return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiToLower(a[i]) != AsciiToLower(b[i]))
      return false;
  }
  return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  // The length test comes first: with a suffix longer than the text, the unsigned subtraction
  // below would wrap.
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view TrimStart(std::string_view text, std::string_view characters) {
  const std::size_t first = text.find_first_not_of(characters);
  // Text made up of nothing but such characters gives npos; starting at text.size() then yields an
  // empty view.
  return text.substr(first == std::string_view::npos ? text.size() : first);
}

std::string_view TrimEnd(std::string_view text, std::string_view characters) {
  const std::size_t last = text.find_last_not_of(characters);
  // `last` is an index, so the length is one more: "ab  " has last 1 and keeps 2.
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string_view Trim(std::string_view text, std::string_view characters) {
  return TrimStart(TrimEnd(text, characters), characters);
}

}  // namespace platform
