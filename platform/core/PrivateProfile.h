// Private-profile (INI) files with the reading and writing rules of the
// classic Windows profile functions, which the settings file and the tool
// catalogue are written for:
//  - section and key names compare without letter case;
//  - blanks around section names, key names and values are not part of them;
//  - a missing file, section or key yields the caller's default;
//  - a value is cut to the caller's buffer size (bufferSize - 1 characters,
//    counted in bytes of UTF-8, never inside a UTF-8 sequence);
//  - writing replaces a value in place, adds a missing key at the end of its
//    section, a missing section at the end of the file, creates a missing
//    file, and leaves every other line as it was. Writes are atomic
//    (temporary file, then rename).
// Text is UTF-8 (a leading byte-order mark is skipped). Lines whose first
// non-blank character is ';' are comments. A line whose first non-blank
// character is '[' is a section header; the name ends at the first ']', or
// at the line's end when there is none. When a section occurs twice, the
// first occurrence is the section and later ones are ignored; when a key
// occurs twice in a section, the first one counts (reading and writing).
// Lines outside any section and lines without '=' are ignored. Letter case
// is folded for ASCII letters only. Values are taken as written: quotes are
// not removed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class PrivateProfile {
 public:
  // An empty profile (as for a missing file).
  PrivateProfile() = default;
  // Reads and parses the whole file once; a missing or unreadable file gives
  // an empty profile.
  static PrivateProfile Load(const std::filesystem::path& file);
  static PrivateProfile Parse(std::string_view text);

  // The value, cut to bufferSize - 1 bytes, or `fallback` (cut the same way)
  // when the section or key is missing. bufferSize 0 gives "".
  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                        std::size_t bufferSize) const;
  // The leading decimal integer of the value (optional sign), 0 when it does
  // not start with one, `fallback` when the key is missing.
  int GetInt(std::string_view section, std::string_view key, int fallback) const;
  bool HasSection(std::string_view section) const;

 private:
  struct Entry {
    std::string key;  // trimmed
    std::string value;
  };
  struct Section {
    std::string name;  // trimmed
    std::vector<Entry> entries;
    // Folded key name -> index in entries (the first of equal names).
    std::unordered_map<std::string, std::size_t> keys;
  };
  const Entry* Find(std::string_view section, std::string_view key) const;
  std::vector<Section> sections_;
  // Folded section name -> index in sections_.
  std::unordered_map<std::string, std::size_t> sectionIndex_;
};

// One-shot helpers that read the file on every call, like the Windows calls.
std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::string_view fallback,
                             std::size_t bufferSize);
int GetProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                  int fallback);
// Returns false when the file could not be written (callers may ignore it),
// and writes nothing for what could not be read back: an empty section or
// key name, a line break anywhere, ']' in the section name, '=' in the key
// or a key starting with '[' or ';'. Blanks around the value are not
// written.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

}  // namespace platform
