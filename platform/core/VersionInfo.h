// Version data of a program or library file, standing in for version
// resources: four numbers, the ProductVersion and the CompanyName texts,
// kept in an ELF note section of the file itself (see VersionNote.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

struct VersionInfo {
  std::array<std::uint16_t, 4> numbers{};  // major, minor, build, revision
  std::string productVersion;
  std::string companyName;
};

// Reads the version note of `file`. Result 0 on success, else an errno value:
// ENOENT the file does not exist, ENOMEM no memory for the data, EBADMSG the
// file holds no readable version note, or the error of opening/reading it.
int ReadVersionInfo(const std::filesystem::path& file, VersionInfo& out);

// The running program's own file (from /proc/self/exe); empty when unknown.
std::filesystem::path CurrentExecutablePath();

}  // namespace platform
