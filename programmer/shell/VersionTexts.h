// Version data of the program and of the adapter library, and the texts
// built from them: the window title, the library pane of the status bar and
// the lines of the About box.
#pragma once

#include "VersionInfo.h"
#include "vantic.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fq::shell {

using VersionNumbers = std::array<std::uint16_t, 4>;  // major, minor, build, revision

// The adapter library's file name: beside the program in a portable tree.
inline constexpr const char kLibraryFileName[] = "libvantic.so";

// The version note of `file` into `out`; 0, or the platform error code with
// `out` left all zero and empty.
int ReadOwnVersion(const std::filesystem::path& file, platform::VersionInfo& out);
// The library's numbers (and its ProductVersion text when `productVersion`
// is given); 0, or the platform error code with nothing filled in.
int ReadLibraryVersion(const std::filesystem::path& file, VersionNumbers& out,
                       std::string* productVersion = nullptr);

// "%s v%d.%d.%d.%d"
std::string WindowTitle(std::string_view appName, const VersionNumbers& version);
// "DLL Version : %d.%d.%d.%d"
std::string LibraryVersionText(const VersionNumbers& version);

// The five lines of the About box, top to bottom.
struct AboutLines {
  std::string application;  // "AP : Version %s"
  std::string library;      // "DLL : %s"
  std::string firmware;     // "FW : %s" or "No device connected"
  std::string hardware;     // "HW :" and " %02X" per hardware byte
  std::string maker;
};

// The adapter's answer: the GetCarrowInformation result and its record.
// `record` is nullptr when the adapter was not asked because an operation
// runs; the FW and HW lines then stay empty.
struct AdapterAnswer {
  std::int32_t result = 0;
  const std::uint8_t* record = nullptr;  // VANTIC_CARROW_INFO_SIZE bytes
};

AboutLines BuildAboutLines(std::string_view appVersionText, std::string_view libraryVersionText,
                           const AdapterAnswer& adapter, std::string_view company);

}  // namespace fq::shell
