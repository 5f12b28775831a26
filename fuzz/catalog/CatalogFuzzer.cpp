// The catalogue file is downloaded at every start. Loading must follow the
// numbered keys exactly as the profile reader sees them, keep every value
// within 255 UTF-16 units without splitting a character, and let through as
// usable only tools whose folders and program stay under the Tools folder,
// each in its own place. The version list must start with the installed
// folders and add the catalogue's label only when none of them is it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "Catalog.h"
#include "CodePage.h"
#include "Install.h"
#include "PrivateProfile.h"

namespace {

namespace fs = std::filesystem;
using toolharbor::ToolCatalog;
using toolharbor::ToolRecord;

constexpr std::string_view kHead = "Vaveradad_ToolsLine";

fs::path gFolder;

void RemoveFolder() {
  std::error_code ignored;
  fs::remove_all(gFolder, ignored);
}

std::string Numbered(const char* prefix, int number) {
  char key[16];
  std::snprintf(key, sizeof key, "%s%02d", prefix, number);
  return key;
}

// A value cut to 255 UTF-16 units must be a start of the whole value, end
// on a character boundary, and be as long as the limit allows: 255 units, or
// 254 when the next character is a surrogate pair.
void CheckCut(const std::string& cut, const std::string& full) {
  if (full.compare(0, cut.size(), cut) != 0)
    std::abort();
  const std::u16string wide = platform::Utf8ToUtf16(cut);
  const std::u16string all = platform::Utf8ToUtf16(full);
  if (wide.size() > 255 || all.compare(0, wide.size(), wide) != 0)
    std::abort();
  if (cut.size() == full.size() || wide.size() == 255)
    return;
  if (wide.size() == 254 && all[254] >= 0xD800 && all[254] <= 0xDBFF)
    return;
  std::abort();
}

// A value as the catalogue reader reads it, its cut checked on the way.
std::string Read(const platform::PrivateProfile& profile, std::string_view section,
                 std::string_view key) {
  const std::string full = profile.GetString(section, key, "Fail", SIZE_MAX);
  const std::string cut = platform::CutUtf16(full, 255);
  CheckCut(cut, full);
  return cut;
}

// A usable tool's folder is its own, two levels below Tools, and its program,
// placed in any plain version folder, stays inside that version folder.
void CheckPlacement(const ToolRecord& tool, const std::string& versionFolder) {
  if (!toolharbor::isUsable(tool) || !toolharbor::isPlainFolderName(versionFolder))
    return;
  const fs::path root = "/root";
  const fs::path tools = (root / "Tools").lexically_normal();
  const fs::path folder = toolharbor::toolFolder(root, tool).lexically_normal();
  const fs::path below = folder.lexically_relative(tools);
  if (std::distance(below.begin(), below.end()) != 2 || *below.begin() == ".." ||
      *below.begin() == ".")
    std::abort();
  const fs::path own = (folder / versionFolder).lexically_normal();
  if (own.parent_path() != folder)
    std::abort();
  const fs::path program = toolharbor::programPath(root, tool, versionFolder).lexically_normal();
  const fs::path inside = program.lexically_relative(own);
  if (inside.empty() || *inside.begin() == "..")
    std::abort();
}

void CheckVersionList(const ToolRecord& tool, const std::vector<std::string>& installed) {
  const std::string label = toolharbor::versionLabel(tool);
  if (label != "v" + tool.version)
    std::abort();
  const std::vector<std::string> list = toolharbor::buildVersionList(installed, tool);
  bool present = false;
  for (const std::string& folder : installed)
    present = present || folder == label;
  if (list.size() != installed.size() + (present ? 0 : 1))
    std::abort();
  for (std::size_t i = 0; i < installed.size(); ++i)
    if (list[i] != installed[i])
      std::abort();
  if (present)
    return;
  if (list.back() != label + " (New)")
    std::abort();
  if (label.find(" (New)") == std::string::npos &&
      toolharbor::versionFolderOf(list.back()) != label)
    std::abort();
}

}  // namespace

// A full catalogue makes thousands of small allocations per run; with the
// default 256 MB quarantine each of them lands on a fresh page and the run
// spends most of its time in page faults.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=8";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gFolder = fs::path("/dev/shm") / ("fq-fuzz-catalog-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const fs::path file = gFolder / "tools_version.ini";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
      std::abort();
  }
  const platform::PrivateProfile profile = platform::PrivateProfile::Parse(text);

  ToolCatalog catalog;
  const int loaded = toolharbor::loadCatalog(file, catalog);
  const std::string version = Read(profile, kHead, "Version");
  if (loaded != (version == "Fail" ? 0 : 1))
    std::abort();
  if (loaded == 0) {
    if (catalog.lineCount() != 0 || !catalog.version().empty())
      std::abort();
    return 0;
  }
  if (catalog.version() != version || catalog.lineCount() > toolharbor::kMaxLines)
    std::abort();
  if (catalog.lineCount() < toolharbor::kMaxLines &&
      Read(profile, kHead, Numbered("Line", catalog.lineCount() + 1)) != "Fail")
    std::abort();

  std::vector<std::string> labels;  // every catalogue label, as installed folders
  for (int i = 0; i < catalog.lineCount(); ++i) {
    const std::string& line = catalog.lineName(i);
    if (line != Read(profile, kHead, Numbered("Line", i + 1)))
      std::abort();
    const int tools = catalog.toolCount(i);
    if (tools > toolharbor::kMaxToolsPerLine)
      std::abort();
    if (tools < toolharbor::kMaxToolsPerLine &&
        Read(profile, line, Numbered("Tools", tools + 1)) != "Fail")
      std::abort();
    for (int j = 0; j < tools; ++j) {
      const ToolRecord& tool = catalog.tool(i, j);
      if (tool.line != line || tool.name != Read(profile, line, Numbered("Tools", j + 1)) ||
          tool.name == "Fail" ||
          tool.description != Read(profile, tool.name, "Vaveradad_Description") ||
          tool.version != Read(profile, tool.name, "Vaveradad_Version") ||
          tool.url != Read(profile, tool.name, "Vaveradad_URL") ||
          tool.image != Read(profile, tool.name, "Vaveradad_Image") ||
          tool.exeName != Read(profile, tool.name, "Vaveradad_ExeName"))
        std::abort();
      CheckPlacement(tool, "v1");
      CheckPlacement(tool, toolharbor::versionLabel(tool));
      if (labels.size() < 8)
        labels.push_back(toolharbor::versionLabel(tool));
    }
  }

  // Installed lists built from the catalogue itself, so that the label is
  // sometimes among them, sometimes only in another letter case.
  for (int i = 0; i < catalog.lineCount(); ++i) {
    for (int j = 0; j < catalog.toolCount(i) && j < 4; ++j) {
      const ToolRecord& tool = catalog.tool(i, j);
      CheckVersionList(tool, {});
      CheckVersionList(tool, labels);
      CheckVersionList(tool, {"V" + tool.version, tool.version});
    }
  }
  return 0;
}
