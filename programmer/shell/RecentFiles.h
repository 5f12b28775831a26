// Files opened without the Load File dialog (dropped, named on the command
// line, picked from the recent files) and the "Recent files" list: the files
// the user opened last, newest first, at most kRecentFilesMax of them, each
// once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fq::shell {

inline constexpr std::size_t kRecentFilesMax = 8;

// True for the names Load File's "Support Format" filter shows: *.bin,
// *.hex and *.vqp, in any letter case. Only these open without the dialog,
// where nobody chose "all Format" on purpose.
bool IsLoadableFile(std::string_view path);

// `list` with `path` at the front: an earlier entry for the same path moves
// up instead of repeating, and the oldest entries beyond kRecentFilesMax
// fall off. An empty path leaves the list as it is.
std::vector<std::string> WithRecentFile(std::vector<std::string> list, const std::string& path);

// `list` without the entries `exists` rejects, without empty entries and
// repeats, cut at kRecentFilesMax; the order stays.
std::vector<std::string> WithoutMissingFiles(const std::vector<std::string>& list,
                                             const std::function<bool(const std::string&)>& exists);

}  // namespace fq::shell
