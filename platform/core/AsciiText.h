// Letter case and blanks of ASCII text. Only A-Z and a-z change case; every
// other byte, UTF-8 sequences included, is compared and kept as it is, so the
// results never depend on the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr char AsciiToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiToLower(std::string_view text);
std::string AsciiToUpper(std::string_view text);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

// The value of a hexadecimal digit in either letter case, -1 for any other
// character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The white space of the C locale: blank, tab, line feed, vertical tab, form
// feed and carriage return.
inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\v\f\r";

// `text` without the leading and trailing characters found in `characters`;
// the callers differ in which of them count (a line reader keeps a line
// feed, say).
std::string_view Trim(std::string_view text, std::string_view characters = kAsciiWhiteSpace);
std::string_view TrimStart(std::string_view text, std::string_view characters = kAsciiWhiteSpace);
std::string_view TrimEnd(std::string_view text, std::string_view characters = kAsciiWhiteSpace);

}  // namespace platform
