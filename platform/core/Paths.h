// Path texts. Local paths use '/' as their only separator. Names that come
// from outside (zip entry names, a catalogue's exeName) may use '\\' or '/'
// and are split with both as separators.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder of the running program, ending with "/"; empty when unknown.
std::string ProgramFolder();
// The running program's file name without its extension (captions, titles).
std::string ApplicationName();

// The text after the last '/' (all of `path` when it holds none).
std::string_view FileNamePart(std::string_view path);
// The text up to and including the last '/' (empty when it holds none).
std::string_view FolderPart(std::string_view path);
// `name` without the extension of its file name part ("a/b.tar.gz" gives
// "a/b.tar"); a name that starts with its only dot keeps it (".profile").
std::string_view WithoutExtension(std::string_view name);

// `folder` and `name` joined with one "/" between them; either may be empty.
std::string JoinPath(std::string_view folder, std::string_view name);

// Outside names.
inline bool IsForeignSeparator(char c) {
  return c == '/' || c == '\\';
}
// The text after the last '\\' or '/'.
std::string_view ForeignFileNamePart(std::string_view name);
// The parts between separators, in order; empty parts (doubled, leading or
// trailing separators) are left out, so "a\\\\b/" gives "a", "b".
std::vector<std::string> SplitForeignPath(std::string_view name);
// The name with every '\\' replaced by '/'.
std::string ForeignToLocal(std::string_view name);

}  // namespace platform
