/*
 * Turns the catalogue file into line and tool records and derives from a record the version label
 * and the version list. loadCatalog() reads its values through one helper that yields "Fail" for a
 * missing key, and that text ends a numbered series early. Names are stored even when they are
 * unfit for a path, so callers must ask isUsable() before they build one from a record.
 * versionFolderOf() takes off again what marks an entry in the list.
 */
#include "Catalog.h"

#include "CodePage.h"
#include "PrivateProfile.h"

#include <cstdint>
#include <cstdio>

namespace toolharbor {

namespace {

// Values are cut to 255 characters, counted in UTF-16 units like every wide
// text of the programs, never inside a character.
constexpr std::size_t kValueUnits = 255;
// A value that really reads "Fail" cannot be told from a missing key: a tool of that name ends its
// line's list.
constexpr std::string_view kFail = "Fail";
constexpr std::string_view kHeadSection = "Vaveradad_ToolsLine";

std::string Read(const platform::PrivateProfile& profile, std::string_view section,
                 std::string_view key) {
  return platform::CutUtf16(profile.GetString(section, key, kFail, SIZE_MAX), kValueUnits);
}

// Pads to two digits: "Tools" and 7 give "Tools07". The buffer has ample room for numbers up to
// 99; snprintf() would cut a longer key short.
std::string NumberedKey(const char* prefix, int number) {
  char key[16];
  std::snprintf(key, sizeof key, "%s%02d", prefix, number);
  return key;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// A line or tool name becomes one folder name. An empty one would put the
// tool's folders straight into its line's folder (or the line's into Tools),
// among the folders of other tools.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name) {
    if (IsSeparator(c) || c == ':' || c == '\0')
      return false;
  }
  return true;
}

// Refuses a leading separator, a drive such as "C:", a NUL and a ".." part. Subfolders are
// allowed: "bin/tool.exe" passes, "bin/../../tool.exe" does not. Backslash counts as a separator
// on each platform, and an empty name passes.
bool IsSafeProgramName(std::string_view exe) {
  if (!exe.empty() && IsSeparator(exe[0]))
    return false;
  if (exe.size() >= 2 && exe[1] == ':')
    return false;
  if (exe.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  // `start` may equal the size, for an empty name or after a trailing separator; substr() still
  // accepts that position and yields an empty part.
  while (start <= exe.size()) {
    std::size_t end = start;
    while (end < exe.size() && !IsSeparator(exe[end]))
      ++end;
    if (exe.substr(start, end - start) == "..")
      return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

int loadCatalog(const std::filesystem::path& file, ToolCatalog& catalog) {
  catalog = ToolCatalog();
  const platform::PrivateProfile profile = platform::PrivateProfile::Load(file);
  std::string version = Read(profile, kHeadSection, "Version");
  if (version == kFail)
    return 0;
  catalog.version_ = version;
  for (int n = 1; n <= kMaxLines; ++n) {
    std::string lineName = Read(profile, kHeadSection, NumberedKey("Line", n));
    // The first gap ends the series: with Line01 and Line03 present, only Line01 is loaded.
    if (lineName == kFail)
      break;
    ToolCatalog::Line line;
    line.name = lineName;
    for (int m = 1; m <= kMaxToolsPerLine; ++m) {
      // The line's name is the section that lists its tools, and a tool's name is the section of
      // its details, so the same tool name under two lines shares one set of details.
      std::string toolName = Read(profile, lineName, NumberedKey("Tools", m));
      if (toolName == kFail)
        break;
      ToolRecord tool;
      tool.line = lineName;
      tool.name = toolName;
      tool.description = Read(profile, toolName, "Vaveradad_Description");
      tool.version = Read(profile, toolName, "Vaveradad_Version ");
      tool.url = Read(profile, toolName, "Vaveradad_URL");
      tool.image = Read(profile, toolName, "Vaveradad_Image");
      tool.exeName = Read(profile, toolName, "Vaveradad_ExeName");
      line.tools.push_back(std::move(tool));
    }
    catalog.lines_.push_back(std::move(line));
  }
  return 1;
}

bool isUsable(const ToolRecord& tool) {
  return IsPlainName(tool.line) && IsPlainName(tool.name) && IsSafeProgramName(tool.exeName);
}

std::string versionLabel(const ToolRecord& tool) {
  return "v" + tool.version;
}

std::vector<std::string> buildVersionList(const std::vector<std::string>& installed,
                                          const ToolRecord& tool) {
  std::vector<std::string> list = installed;
  const std::string label = versionLabel(tool);
  bool present = false;
  for (const std::string& folder : installed) {
    if (folder == label)
      present = true;
  }
  // With "v1.0" installed and catalogue version 1.1, the list is "v1.0", "v1.1 (New)".
  if (!present)
    list.push_back(label + " (New)");
  return list;
}

// "v1.1 (New)" gives "v1.1" and "v1.0 (unsigned)" gives "v1.0". An entry with neither mark comes
// back unchanged, because substr() with npos keeps the whole text.
std::string versionFolderOf(std::string_view entry) {
  entry = entry.substr(0, entry.find(" (New)"));
  const std::string_view mark = kUnsignedMark;
  if (entry.size() >= mark.size() && entry.substr(entry.size() - mark.size()) == mark)
    entry.remove_suffix(mark.size());
  return std::string(entry);
}

}  // namespace toolharbor
