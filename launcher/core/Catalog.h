// The tool catalogue: product lines, their tools and each tool's details,
// read once from the catalogue file, plus the version labels that tie a
// tool's catalogue version to the version folders installed on disk.
//
// Every value is at most 255 bytes. A missing key reads as "Fail"; only the
// catalogue version, the line keys and the tool keys are tested for it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace toolharbor {

inline constexpr int kMaxLines = 99;
inline constexpr int kMaxToolsPerLine = 99;

// One tool of the catalogue.
struct ToolRecord {
  std::string line;
  std::string name;
  std::string description;
  std::string version;
  std::string url;
  std::string image;
  std::string exeName;
};

// The catalogue: at most 99 lines of at most 99 tools, addressed by
// (line index, tool index), both counted from 0 in key order.
class ToolCatalog {
 public:
  const std::string& version() const { return version_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  // Precondition for the accessors below: 0 <= i < lineCount(),
  // 0 <= j < toolCount(i).
  const std::string& lineName(int i) const { return lines_[static_cast<std::size_t>(i)].name; }
  int toolCount(int i) const {
    return static_cast<int>(lines_[static_cast<std::size_t>(i)].tools.size());
  }
  const ToolRecord& tool(int i, int j) const {
    return lines_[static_cast<std::size_t>(i)].tools[static_cast<std::size_t>(j)];
  }

 private:
  friend int loadCatalog(const std::filesystem::path& file, ToolCatalog& catalog);
  struct Line {
    std::string name;
    std::vector<ToolRecord> tools;
  };
  std::string version_;
  std::vector<Line> lines_;
};

// Fills `catalog` from the catalogue file; 1 on success, 0 when the file has
// no usable "Version" (the catalogue is then left empty).
int loadCatalog(const std::filesystem::path& file, ToolCatalog& catalog);

// Whether the launcher may create, download, unpack or start anything for
// the tool: its line and name are plain folder names and its program name
// stays inside a version folder.
bool isUsable(const ToolRecord& tool);

// "v" + the record's version: the label of the catalogue's version and the
// name of its version folder.
std::string versionLabel(const ToolRecord& tool);

// The version list: the installed version folders in the order given, then
// the catalogue label + " (New)" unless one of them equals the label.
std::vector<std::string> buildVersionList(const std::vector<std::string>& installed,
                                          const ToolRecord& tool);

// The mark of an installed version whose program has no valid publisher
// signature (Install.h); the version list adds it after the folder name.
inline constexpr char kUnsignedMark[] = " (unsigned)";

// The folder named by a version list entry: its text up to " (New)", or
// without the unsigned mark at its end.
std::string versionFolderOf(std::string_view entry);

}  // namespace toolharbor
