// File helpers that report platform error codes (errno values) instead of
// throwing, as the C interface passes them on unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantic {

// Reads a whole regular file of at most `maxSize` bytes. Returns 0, an errno
// value, or EFBIG when the file is larger (then `out` is empty).
// A path that names no regular file gives EISDIR for a folder, else EINVAL;
// a FIFO or device is never opened for reading.
int ReadRegularFile(const std::string& path, std::size_t maxSize, std::vector<std::uint8_t>& out);

// Creates the folder and its parents. Returns 0 or an errno value.
int MakeFolders(const std::string& path);

}  // namespace vantic
