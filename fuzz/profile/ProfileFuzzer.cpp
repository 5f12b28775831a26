// Profile files and queries from the input: every value handed back fits
// the caller's buffer and is a whole-character start of the stored value,
// the file functions agree with the in-memory reader, and a write either is
// refused and leaves the file alone, or can be read back and keeps every
// other line of the file.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PrivateProfile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferSizes[] = {0, 1, 2, 3, 4, 5, 8, 16, 64, 260, 1024, SIZE_MAX};
constexpr std::string_view kMissing = "\x01missing\x01";

fs::path gFolder;

void RemoveFolder() {
  std::error_code ignored;
  fs::remove_all(gFolder, ignored);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool HasBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The writer's promise: what it takes, it can give back.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  value = Trim(value);
  return !section.empty() && !key.empty() && !HasBreak(section) && !HasBreak(key) &&
         !HasBreak(value) && section.find(']') == std::string_view::npos &&
         key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';';
}

// Leading decimal integer with optional sign, stopping at the int range.
int ExpectedInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      break;
    value = value * 10 + (c - '0');
    if (value > 1LL << 40)
      value = 1LL << 40;
  }
  if (negative)
    value = -value;
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void CheckCut(const std::string& cut, const std::string& full, std::size_t bufferSize) {
  if (bufferSize == 0) {
    if (!cut.empty())
      std::abort();
    return;
  }
  const std::size_t room = bufferSize - 1;
  if (cut.size() > room || full.compare(0, cut.size(), cut) != 0)
    std::abort();
  if (full.size() <= room) {
    if (cut != full)
      std::abort();
    return;
  }
  // A shorter cut than the room only drops the start of one character.
  if (cut.size() < room && (room - cut.size() > 3 || !IsContinuation(full[room])))
    std::abort();
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// The section a line names when it is a header: the text after '[' up to
// the first ']' or the line's end. Only the first line may start with a
// byte-order mark.
std::optional<std::string_view> HeaderName(std::string_view line, bool first) {
  if (first && line.substr(0, 3) == "\xEF\xBB\xBF")
    line.remove_prefix(3);
  line = Trim(line);
  if (line.empty() || line.front() != '[')
    return std::nullopt;
  line.remove_prefix(1);
  return Trim(line.substr(0, line.find(']')));
}

// Section and key names the file text seems to hold, for comparing values
// before and after a write.
std::vector<std::pair<std::string, std::string>> Names(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> names;
  std::string section;
  bool first = true;
  for (std::string_view line : SplitAt(text, '\n')) {
    const std::optional<std::string_view> header = HeaderName(line, first);
    first = false;
    if (header) {
      section = std::string(*header);
      continue;
    }
    line = Trim(line);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos && names.size() < 64)
      names.emplace_back(section, std::string(line.substr(0, equals)));
  }
  return names;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out)
    std::abort();
}

bool SameName(std::string_view a, std::string_view b);

// How many header lines name `section`.
int HeaderCount(std::string_view text, std::string_view section) {
  int count = 0;
  bool first = true;
  for (std::string_view line : SplitAt(text, '\n')) {
    const std::optional<std::string_view> header = HeaderName(line, first);
    first = false;
    count += header && SameName(*header, section) ? 1 : 0;
  }
  return count;
}

bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y - 'A' + 'a');
    if (x != y)
      return false;
  }
  return true;
}

// Every line of `before` is still in `after`, in order; one line may have
// been replaced (the key's own line) and the last one may have gained a
// line end.
void CheckLinesKept(std::string_view before, std::string_view after) {
  std::vector<std::string_view> old = SplitAt(before, '\n');
  std::vector<std::string_view> now = SplitAt(after, '\n');
  if (old.back().empty())
    old.pop_back();
  if (now.back().empty())
    now.pop_back();
  if (now.size() == old.size()) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < old.size(); ++i)
      differing += old[i] != now[i] ? 1 : 0;
    if (differing > 1)
      std::abort();
    return;
  }
  const bool openEnd = !before.empty() && before.back() != '\n';
  std::size_t j = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    const bool mayGainCr = openEnd && i + 1 == old.size();
    while (j < now.size() && now[j] != old[i] &&
           !(mayGainCr && now[j].size() == old[i].size() + 1 && now[j].back() == '\r' &&
             now[j].substr(0, old[i].size()) == old[i]))
      ++j;
    if (j == now.size())
      std::abort();
    ++j;
  }
}

}  // namespace

// Each run makes many small allocations; with the default 256 MB quarantine
// each of them lands on a fresh page and the run spends its time in page
// faults.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=8";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gFolder = fs::path("/dev/shm") / ("fq-fuzz-profile-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  std::atexit(RemoveFolder);
  return 0;
}

// Input: one byte choosing the buffer size, then section, key, value and
// the file text, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::size_t bufferSize = kBufferSizes[data[0] % std::size(kBufferSizes)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view fields[4];
  std::size_t start = 0;
  for (int f = 0; f < 3; ++f) {
    const std::size_t end = rest.find('\0', start);
    if (end == std::string_view::npos)
      return 0;
    fields[f] = rest.substr(start, end - start);
    start = end + 1;
  }
  fields[3] = rest.substr(start);
  const std::string_view section = fields[0];
  const std::string_view key = fields[1];
  const std::string_view value = fields[2];
  const std::string_view text = fields[3];

  const platform::PrivateProfile profile = platform::PrivateProfile::Parse(text);
  if (profile.HasSection(section) != (HeaderCount(text, section) > 0))
    std::abort();
  const std::string full = profile.GetString(section, key, value, SIZE_MAX);
  const std::string cut = profile.GetString(section, key, value, bufferSize);
  CheckCut(cut, full, bufferSize);
  const bool present = profile.GetString(section, key, kMissing, SIZE_MAX) != kMissing ||
                       profile.GetString(section, key, "", SIZE_MAX) != "";
  if (!present && full != value)
    std::abort();
  if (present && !profile.HasSection(section))
    std::abort();
  const int fallback = static_cast<int>(value.size()) - 7;
  if (profile.GetInt(section, key, fallback) != (present ? ExpectedInt(full) : fallback))
    std::abort();

  const fs::path file = gFolder / "profile.ini";
  WriteFile(file, text);
  if (platform::GetProfileString(file, section, key, value, bufferSize) != cut)
    std::abort();
  if (platform::GetProfileInt(file, section, key, fallback) !=
      profile.GetInt(section, key, fallback))
    std::abort();

  const bool written = platform::WriteProfileString(file, section, key, value);
  if (written != Writable(section, key, value))
    std::abort();
  const std::string after = ReadFile(file);
  if (!written) {
    if (after != text)
      std::abort();
    return 0;
  }
  const platform::PrivateProfile reread = platform::PrivateProfile::Parse(after);
  if (reread.GetString(section, key, kMissing, SIZE_MAX) != Trim(value))
    std::abort();
  // A section the file holds gets no second header; a missing one gets one.
  const int headers = HeaderCount(text, section);
  if (HeaderCount(after, section) != headers + (headers > 0 ? 0 : 1))
    std::abort();
  for (const auto& [otherSection, otherKey] : Names(text)) {
    if (SameName(otherSection, section) && SameName(otherKey, key))
      continue;
    if (reread.GetString(otherSection, otherKey, kMissing, SIZE_MAX) !=
        profile.GetString(otherSection, otherKey, kMissing, SIZE_MAX))
      std::abort();
  }
  CheckLinesKept(text, after);
  return 0;
}
