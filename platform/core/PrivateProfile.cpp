/*
 * Reads and edits INI text. For reading, Parse builds sections and entries with indexes by folded
 * name, and the getters look values up there through Find. WriteProfileString does not use that
 * model: it works on the raw lines, so that comments, order and line ends survive, and hands the
 * complete new text to ReplaceFile. Both sides recognise lines through Classify and take the first
 * of repeated names, which is what makes a written value the one read back.
 */
#include "PrivateProfile.h"

#include "AsciiText.h"
#include "CodePage.h"
#include "ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

namespace platform {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Names and values lose blanks, tabs and the other white space around them,
// except line feeds, which end lines.
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view TrimBlanks(std::string_view text) {
  return Trim(text, kBlanks);
}

// Letter case is ignored for A-Z only, as the classic profile rules do.
std::string FoldedName(std::string_view name) {
  return AsciiToLower(TrimBlanks(name));
}

bool SameName(std::string_view a, std::string_view b) {
  return EqualsIgnoringAsciiCase(TrimBlanks(a), TrimBlanks(b));
}

// What one line of a profile file is.
struct Line {
  enum Kind { Other, Section, Key } kind = Other;
  // Both views point into the text given to Classify and keep its letter case, so that text must
  // outlive the Line.
  std::string_view name;   // trimmed section or key name
  std::string_view value;  // trimmed value of a key line
};

// Only the file's first line can carry the byte-order mark; elsewhere those
// bytes belong to the name, as the writer wrote them.
Line Classify(std::string_view text, bool firstLine) {
  if (firstLine && text.substr(0, kBom.size()) == kBom)
    text.remove_prefix(kBom.size());
  // Parse passes lines without their line feed and the writer passes them with it. The feed has to
  // go here, since TrimBlanks does not remove it.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  text = TrimBlanks(text);
  Line line;
  if (text.empty() || text.front() == ';')
    return line;
  if (text.front() == '[') {
    // The name ends at the first ']', so a remark after the header is not
    // part of it; an unclosed header still names its section, so that a
    // write finds it instead of adding a second one.
    const std::string_view inner = text.substr(1);
    line.kind = Line::Section;
    line.name = TrimBlanks(inner.substr(0, inner.find(']')));
    return line;
  }
  // Only the first '=' separates, so "a=b=c" is key "a" with value "b=c".
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    return line;
  line.name = TrimBlanks(text.substr(0, equals));
  if (line.name.empty())
    return line;
  line.kind = Line::Key;
  line.value = TrimBlanks(text.substr(equals + 1));
  return line;
}

// Splits `text` into lines that keep their line ends.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // The line feed stays with its line, so "a\nb" gives "a\n" and "b", and joining the pieces
    // restores the text byte for byte. The views stay valid only while `text` does.
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Missing is kept apart from Failed for the writer: a missing file may be started from nothing,
// but treating an unreadable one as empty would replace its contents with a single key.
enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::filesystem::path& file, std::string& out) {
  out.clear();
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  struct stat status;
  // The size is only a hint for reserving memory. The loop below reads until the end of the file,
  // so a file that has changed size or reports 0 is still read completely.
  if (::fstat(fd, &status) == 0 && status.st_size > 0) {
    out.reserve(static_cast<std::size_t>(status.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A read interrupted by a signal has delivered nothing and is repeated; other errors give
      // up, and `out` may then hold part of the file.
      if (errno == EINTR)
        continue;
      ::close(fd);
      return ReadResult::Failed;
    }
    if (got == 0)
      break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ReadResult::Ok;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

PrivateProfile PrivateProfile::Load(const std::filesystem::path& file) {
  std::string text;
  // Text from a read that failed midway is dropped rather than parsed, so callers get their
  // fallbacks and not half a file.
  if (ReadWholeFile(file, text) != ReadResult::Ok)
    return PrivateProfile();
  return Parse(text);
}

PrivateProfile PrivateProfile::Parse(std::string_view text) {
  PrivateProfile profile;
  Section* current = nullptr;  // null outside a section and in a repeated one
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const Line line = Classify(text.substr(start, end - start), start == 0);
    start = end + 1;
    if (line.kind == Line::Section) {
      // emplace leaves an existing name alone, which makes the first section win. The index stored
      // is the size before push_back, which is the position the new section then takes.
      auto [it, added] =
          profile.sectionIndex_.emplace(FoldedName(line.name), profile.sections_.size());
      if (added) {
        profile.sections_.push_back(Section{std::string(line.name), {}, {}});
        // push_back may move the sections and invalidate older pointers. That does no harm because
        // `current` is set anew at each header.
        current = &profile.sections_.back();
      } else {
        current = nullptr;
      }
    } else if (line.kind == Line::Key && current != nullptr) {
      // A repeated key adds neither an index nor an entry, so the first value stays.
      auto [it, added] = current->keys.emplace(FoldedName(line.name), current->entries.size());
      if (added)
        current->entries.push_back(Entry{std::string(line.name), std::string(line.value)});
    }
  }
  return profile;
}

const PrivateProfile::Entry* PrivateProfile::Find(std::string_view section,
                                                  std::string_view key) const {
  // Names are folded and trimmed just as Parse did when storing them; both sides must keep using
  // FoldedName or lookups fail. The returned pointer is into this profile and must not outlive it.
  auto s = sectionIndex_.find(FoldedName(section));
  if (s == sectionIndex_.end())
    return nullptr;
  const Section& found = sections_[s->second];
  auto k = found.keys.find(FoldedName(key));
  return k == found.keys.end() ? nullptr : &found.entries[k->second];
}

std::string PrivateProfile::GetString(std::string_view section, std::string_view key,
                                      std::string_view fallback, std::size_t bufferSize) const {
  // Without this test, bufferSize - 1 would wrap to the largest size and nothing would be cut.
  if (bufferSize == 0)
    return {};
  const Entry* entry = Find(section, key);
  return CutUtf8(entry != nullptr ? std::string_view(entry->value) : fallback, bufferSize - 1);
}

int PrivateProfile::GetInt(std::string_view section, std::string_view key, int fallback) const {
  const Entry* entry = Find(section, key);
  if (entry == nullptr)
    return fallback;
  std::string_view text = entry->value;
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Out-of-range numbers stop at the nearest int rather than wrapping.
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      break;
    value = value * 10 + (c - '0');
    // Capping after each digit keeps `value` far from overflowing however long the number is. The
    // cap is one above INT_MAX so that "-2147483648" comes out exactly; a positive value at the
    // cap is lowered to INT_MAX below.
    if (value > static_cast<std::int64_t>(INT_MAX) + 1)
      value = static_cast<std::int64_t>(INT_MAX) + 1;
  }
  if (negative)
    value = -value;
  if (value > INT_MAX)
    value = INT_MAX;
  return static_cast<int>(value);
}

bool PrivateProfile::HasSection(std::string_view section) const {
  // A header alone is enough: Parse indexes a section even when no key follows it.
  return sectionIndex_.count(FoldedName(section)) != 0;
}

std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::string_view fallback,
                             std::size_t bufferSize) {
  return PrivateProfile::Load(file).GetString(section, key, fallback, bufferSize);
}

int GetProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                  int fallback) {
  return PrivateProfile::Load(file).GetInt(section, key, fallback);
}

// Works in three steps: check the names and value, find the section and key among the existing
// lines, then build the whole new text. The file is not touched before the final ReplaceFile, so
// each earlier return leaves it as it was.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value) {
  // Trimming comes before the checks so that a name of blanks counts as empty and a '[' or ';'
  // behind blanks is still seen as the first character.
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  value = TrimBlanks(value);
  // Names and values that the reader could not give back are refused.
  if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
      HasLineBreak(value) || section.find(']') != std::string_view::npos ||
      key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
    return false;

  std::string text;
  if (ReadWholeFile(file, text) == ReadResult::Failed)
    return false;
  const std::vector<std::string_view> lines = SplitLines(text);
  // Added lines follow the first line's ending; a new or empty file gets "\n".
  std::string_view eol = "\n";
  if (!lines.empty() && lines.front().size() >= 2 &&
      lines.front().substr(lines.front().size() - 2) == "\r\n")
    eol = "\r\n";

  bool sectionFound = false;
  std::size_t lastOfSection = 0;  // last non-blank line of the section
  // lines.size() stands for "key not found" and is tested that way below.
  std::size_t keyLine = lines.size();
  std::string_view keyAsWritten;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line line = Classify(lines[i], i == 0);
    if (line.kind == Line::Section) {
      // The next header ends the search, even one repeating the same name. Parse ignores the later
      // section, so a key changed or added there would not be read back.
      if (sectionFound)
        break;
      if (SameName(line.name, section)) {
        sectionFound = true;
        lastOfSection = i;
      }
      continue;
    }
    if (!sectionFound)
      continue;
    // Blank lines do not move the mark, so a new key goes above the gap before the next header.
    // Comment lines do move it, and the key lands after them.
    if (!Trim(lines[i]).empty())
      lastOfSection = i;
    if (line.kind == Line::Key && SameName(line.name, key)) {
      keyLine = i;
      // Keeps the file's spelling of the key but not the blanks around it: writing 5 to "baud"
      // turns "Baud = 3" into "Baud=5".
      keyAsWritten = line.name;
      break;
    }
  }

  // Returns the line's own ending, so a replaced line keeps it even in a file with mixed endings.
  // It is empty for a last line without a line feed.
  auto lineEnd = [](std::string_view line) {
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
      return line.substr(line.size() - 2);
    if (!line.empty() && line.back() == '\n')
      return line.substr(line.size() - 1);
    return std::string_view();
  };

  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  if (keyLine < lines.size()) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i != keyLine) {
        out.append(lines[i]);
        continue;
      }
      out.append(keyAsWritten).append("=").append(value).append(lineEnd(lines[i]));
    }
  } else if (sectionFound) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      out.append(lines[i]);
      if (i == lastOfSection) {
        // The section's last line may also end the file without a line feed. Adding y=2 to
        // "[A]\nx=1" must first close that line, giving "[A]\nx=1\ny=2\n"; otherwise the key would
        // join the old value.
        if (lineEnd(lines[i]).empty())
          out.append(eol);
        out.append(key).append("=").append(value).append(eol);
      }
    }
  } else {
    out = text;
    // An unfinished last line is closed first, or the new header would become part of it.
    if (!out.empty() && out.back() != '\n')
      out.append(eol);
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
  }
  return ReplaceFile(file, out) == 0;
}

}  // namespace platform
