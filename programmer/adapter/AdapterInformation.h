// The adapter's own description of itself, as one line of text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fq::adapter {

// The firmware text of GetCarrowInformation's record (UTF-16LE up to its
// NUL, as UTF-8); nullopt when the library reports no adapter or fails.
std::optional<std::string> AdapterInformationText();

// Whether a run that ended with `resultCode` reached an adapter, so that
// asking for its information text will not just wait for it again.
bool AdapterAnswered(std::int64_t resultCode);

}  // namespace fq::adapter
