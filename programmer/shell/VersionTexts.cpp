/*
 * Reads version data from files and formats it, together with the adapter's answer, into display
 * texts. The adapter's record is a raw byte block: firmware text in bytes 0 to 259, then eight
 * hardware bytes at 260 to 267, so a non-null record must hold at least 268 bytes. A missing
 * adapter fills the firmware line but leaves the hardware line empty.
 */
#include "VersionTexts.h"

#include "CodePage.h"

#include <cstdio>

namespace fq::shell {
namespace {

// The firmware text fills bytes 0 to 259: UTF-16LE up to its NUL.
constexpr std::size_t kFirmwareTextBytes = 260;
constexpr std::size_t kHardwareOffset = 260;
constexpr std::size_t kHardwareBytes = 8;

// Low byte first: 0x46 0x00 gives U+0046. Without a NUL the text ends after 130 units, before the
// hardware bytes.
std::string FirmwareText(const std::uint8_t* record) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < kFirmwareTextBytes; i += 2) {
    const char16_t unit = static_cast<char16_t>(record[i] | (record[i + 1] << 8));
    if (unit == 0) {
      break;
    }
    text.push_back(unit);
  }
  return platform::Utf16ToUtf8(text);
}

}  // namespace

int ReadOwnVersion(const std::filesystem::path& file, platform::VersionInfo& out) {
  platform::VersionInfo info;
  const int result = platform::ReadVersionInfo(file, info);
  // The caller's old data must not outlive a failed read, so it is overwritten with an empty
  // object.
  out = result == 0 ? info : platform::VersionInfo{};
  return result;
}

int ReadLibraryVersion(const std::filesystem::path& file, VersionNumbers& out,
                       std::string* productVersion) {
  platform::VersionInfo info;
  const int result = platform::ReadVersionInfo(file, info);
  // Unlike in ReadOwnVersion, a failure leaves the caller's values as they were.
  if (result != 0) {
    return result;
  }
  out = info.numbers;
  if (productVersion != nullptr) {
    *productVersion = info.productVersion;
  }
  return 0;
}

std::string WindowTitle(std::string_view appName, const VersionNumbers& v) {
  char numbers[64];
  // The name is joined outside the buffer, so its length is not limited by the 64 bytes.
  std::snprintf(numbers, sizeof numbers, " v%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
  return std::string(appName) + numbers;
}

std::string LibraryVersionText(const VersionNumbers& v) {
  char text[64];
  std::snprintf(text, sizeof text, "DLL Version : %d.%d.%d.%d", v[0], v[1], v[2], v[3]);
  return text;
}

AboutLines BuildAboutLines(std::string_view appVersionText, std::string_view libraryVersionText,
                           const AdapterAnswer& adapter, std::string_view company) {
  AboutLines lines;
  lines.application = "AP : Version " + std::string(appVersionText);
  lines.library = "DLL : " + std::string(libraryVersionText);
  if (adapter.record != nullptr) {
    if (adapter.result == VANTIC_E_NO_ADAPTER) {
      lines.firmware = "No device connected";
    } else {
      lines.firmware = "FW : " + FirmwareText(adapter.record);
      lines.hardware = "HW :";
      for (std::size_t i = 0; i < kHardwareBytes; ++i) {
        char byte[8];
        // Each byte adds a space and two digits: 0x0A gives " 0A".
        std::snprintf(byte, sizeof byte, " %02X", adapter.record[kHardwareOffset + i]);
        lines.hardware += byte;
      }
    }
  }
  if (!company.empty()) {
    lines.maker = "Copyright (C) " + std::string(company);
  }
  return lines;
}

}  // namespace fq::shell
