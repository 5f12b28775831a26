// Platform error codes (errno values) and their texts for the user.
#pragma once

#include <cerrno>
#include <string>

namespace platform {

// Codes the programs report by name.
inline constexpr int kErrorAccessDenied = EACCES;
inline constexpr int kErrorNotEnoughMemory = ENOMEM;
inline constexpr int kErrorFileNotFound = ENOENT;
inline constexpr int kErrorNameTooLong = ENAMETOOLONG;
inline constexpr int kErrorInvalidData = EBADMSG;

// The system's text for `code` in the user's language (the locale of the
// environment), without a trailing line break; empty when the system knows
// no text for it.
std::string SystemErrorText(int code);

}  // namespace platform
