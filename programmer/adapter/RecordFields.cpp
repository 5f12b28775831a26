/*
 * Turns the library's block handles into addresses, and an unresolved choices handle into an empty
 * text.
 */
#include "RecordFields.h"

#include "vq_process.h"

namespace fq::adapter {

void* ResolveBlock(std::uint32_t handle) {
  return vqBlockAddress(handle);
}

std::string_view OptionChoicesText(const OptionEntry& option) {
  const char* text = static_cast<const char*>(ResolveBlock(option.choices));
  return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace fq::adapter
