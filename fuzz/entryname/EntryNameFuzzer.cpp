// Stored entry names straight from an archive: cleaning must end, must never
// grow the name, and a name it lets through must never climb out of the root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view stored(reinterpret_cast<const char*>(data), size);
  const std::string cleaned = toolharbor::CleanEntryName(stored);
  if (cleaned.size() > stored.size())
    std::abort();
  // Cleaning is complete: a second pass finds nothing left to remove.
  if (toolharbor::CleanEntryName(cleaned) != cleaned)
    std::abort();

  const std::string decoded = toolharbor::DecodeEntryName(stored);
  std::vector<std::string> parts;
  if (toolharbor::SplitSafeName(toolharbor::CleanEntryName(decoded), parts)) {
    for (const std::string& part : parts) {
      if (part.empty() || part == "." || part == ".." ||
          part.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos) {
        std::abort();
      }
    }
  } else if (!parts.empty()) {
    std::abort();
  }
  return 0;
}
