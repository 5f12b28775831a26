/*
 * Takes path texts apart and joins them by looking at separators, without asking the file system
 * whether anything exists. The two functions about the running program get its path from
 * CurrentExecutablePath and pass it through the same helpers. Functions returning a string_view
 * give a piece of their argument, so that text must outlive the result.
 */
#include "Paths.h"

#include "VersionInfo.h"

namespace platform {

std::string ProgramFolder() {
  const std::string exe = CurrentExecutablePath().string();
  // The copy is needed because FolderPart returns a view into `exe`, which ends with this
  // function.
  return std::string(FolderPart(exe));
}

std::string ApplicationName() {
  const std::string exe = CurrentExecutablePath().string();
  return std::string(WithoutExtension(FileNamePart(exe)));
}

std::string_view FileNamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FolderPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view WithoutExtension(std::string_view name) {
  // Dots in folder names must not count: in "a.b/c" the name starts at 4 and the last dot is at 1,
  // so nothing is cut. In ".profile" both are 0, which keeps the name too.
  const std::size_t nameStart = name.size() - FileNamePart(name).size();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot <= nameStart)
    return name;
  return name.substr(0, dot);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // An empty side adds no slash, so a relative name stays relative. Otherwise "a/" with "/b" drops
  // one slash and "a" with "b" gains one.
  if (!joined.empty() && !name.empty()) {
    const bool folderEnds = joined.back() == '/';
    const bool nameStarts = name.front() == '/';
    if (folderEnds && nameStarts) {
      name.remove_prefix(1);
    } else if (!folderEnds && !nameStarts) {
      joined += '/';
    }
  }
  joined.append(name);
  return joined;
}

std::string_view ForeignFileNamePart(std::string_view name) {
  const std::size_t sep = name.find_last_of("/\\");
  return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

std::vector<std::string> SplitForeignPath(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // A missing separator is taken to be at the end, so `start` becomes size + 1 and the loop stops
  // after the last part.
  while (start <= name.size()) {
    std::size_t sep = name.find_first_of("/\\", start);
    if (sep == std::string_view::npos)
      sep = name.size();
    if (sep > start)
      parts.emplace_back(name.substr(start, sep - start));
    start = sep + 1;
  }
  return parts;
}

std::string ForeignToLocal(std::string_view name) {
  std::string local(name);
  for (char& c : local) {
    if (c == '\\')
      c = '/';
  }
  return local;
}

}  // namespace platform
