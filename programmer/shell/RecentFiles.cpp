/*
 * Filters file names by extension and keeps the recent list short and free of repeats, working on
 * values without touching the disk itself.
 */
#include "RecentFiles.h"

#include <algorithm>

namespace fq::shell {

bool IsLoadableFile(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Only the last path component is searched for a dot, so "a.bin/readme" has no extension and is
  // refused.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // ".bin" alone is a hidden file's name, not an extension.
  if (dot == std::string_view::npos || dot == 0) {
    return false;
  }
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return extension == "bin" || extension == "hex" || extension == "vqp";
}

std::vector<std::string> WithRecentFile(std::vector<std::string> list, const std::string& path) {
  if (path.empty()) {
    return list;
  }
  // Erasing first keeps the path unique and frees its place, so reopening a listed file pushes no
  // other entry out.
  std::erase(list, path);
  list.insert(list.begin(), path);
  if (list.size() > kRecentFilesMax) {
    list.resize(kRecentFilesMax);
  }
  return list;
}

std::vector<std::string> WithoutMissingFiles(
    const std::vector<std::string>& list, const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> kept;
  for (const std::string& path : list) {
    if (kept.size() == kRecentFilesMax) {
      break;
    }
    // exists runs last, so empty and repeated entries never cost a lookup.
    if (path.empty() || std::find(kept.begin(), kept.end(), path) != kept.end() || !exists(path)) {
      continue;
    }
    kept.push_back(path);
  }
  return kept;
}

}  // namespace fq::shell
