/*
 * Works out which adapter the library will use, checks and stores a new choice, and can force one
 * through the process environment. ActiveAdapter() asks three sources in turn for each key and
 * treats blank values as absent, using the same section and key names that WriteAdapterChoice()
 * writes. IsValidGdbAddress() guards both the command line and the settings file. An
 * AdapterOverride takes effect because the environment is the first source asked; it changes state
 * shared by the whole process.
 */
#include "AdapterChoice.h"

#include "AsciiText.h"
#include "PrivateProfile.h"
#include "ProgramTree.h"
#include "vantic.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fq::adapter {
namespace {

constexpr char kSection[] = "vantic";
constexpr char kBackendKey[] = "backend";
constexpr char kAddressKey[] = "gdb.address";
constexpr char kBackendVariable[] = "VANTIC_BACKEND";
constexpr char kAddressVariable[] = "VANTIC_GDB_ADDRESS";
constexpr std::size_t kValueSize = 4096;

// The byte is compared unsigned, so UTF-8 bytes above 0x7F pass as part of a path or host.
bool HasBlankOrControl(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F)
      return true;
  }
  return false;
}

bool IsValidPort(std::string_view port) {
  // Five digits at most keep value under 100000, so it cannot overflow; 65536 is then refused by
  // the range check and "00080" passes as 80.
  if (port.empty() || port.size() > 5)
    return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

std::optional<std::string> FromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr)
    return std::nullopt;
  std::string trimmed(platform::Trim(value));
  return trimmed.empty() ? std::nullopt : std::optional(trimmed);
}

std::optional<std::string> FromProfile(const platform::PrivateProfile& profile,
                                       std::string_view key) {
  // A default no real value can equal tells a missing key apart.
  static constexpr char kMissing[] = "\x01";
  std::string value(platform::Trim(profile.GetString(kSection, key, kMissing, kValueSize)));
  if (value == kMissing || value.empty())
    return std::nullopt;
  return value;
}

// Unlike FromEnvironment(), this keeps an empty value apart from an unset one, so that
// RestoreVariable() can put back either.
std::optional<std::string> SavedVariable(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreVariable(const char* variable, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(variable, value->c_str(), 1);
  } else {
    ::unsetenv(variable);
  }
}

}  // namespace

bool IsValidGdbAddress(std::string_view address) {
  if (address.empty() || HasBlankOrControl(address))
    return false;
  // Something must follow the five characters of the prefix.
  if (address.starts_with("unix:"))
    return address.size() > 5;
  if (address.starts_with("/"))
    return address.size() > 1 && address.back() != '/';
  // The last colon splits off the port: "[::1]:3333" gives host "[::1]" and port "3333". Without
  // brackets, "::1:3333" would leave the host "::1", which is refused for its colon.
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0)
    return false;
  std::string_view host = address.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']')
      return false;
  } else if (host.find(':') != std::string_view::npos || host.find(']') != std::string_view::npos) {
    // A bare IPv6 address cannot be told from its port.
    return false;
  }
  return IsValidPort(address.substr(colon + 1));
}

std::optional<AdapterChoice> ParseAdapterArgument(std::string_view text) {
  if (platform::EqualsIgnoringAsciiCase(text, "simulated"))
    return AdapterChoice{};
  constexpr std::string_view kGdb = "gdb:";
  if (!platform::StartsWithIgnoringAsciiCase(text, kGdb))
    return std::nullopt;
  // Only the prefix is matched without regard to case; "GDB:localhost:3333" gives the address
  // "localhost:3333" as typed.
  const std::string_view address = text.substr(kGdb.size());
  if (!IsValidGdbAddress(address))
    return std::nullopt;
  return AdapterChoice{AdapterChoice::Kind::Gdb, std::string(address)};
}

std::string AdapterStatusText(const AdapterChoice& choice) {
  if (choice.kind == AdapterChoice::Kind::Simulated)
    return "Simulated";
  // ActiveAdapter() can return Gdb without an address, when no source gives one.
  return choice.address.empty() ? std::string("GDB (no address)") : "GDB " + choice.address;
}

std::string LinkedLibraryFolder() {
  Dl_info info{};
  // Asks the dynamic loader which file holds GetPartNoLists. dladdr() reports failure with 0, not
  // with a negative value.
  if (dladdr(reinterpret_cast<void*>(&::GetPartNoLists), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
  if (error)
    return {};
  const std::string folder = file.parent_path().string();
  return folder.empty() ? std::string() : folder + "/";
}

std::string UserSettingsPath(const std::string& libraryFolder) {
  if (const char* ini = std::getenv("VANTIC_INI"); ini != nullptr && *ini != '\0') {
    const std::string path(ini);
    if (path.front() == '/')
      return path;
    // With HOME at /home/user, "~/my.ini" becomes "/home/user/my.ini", since substr(1) keeps the
    // slash. Without HOME the path is taken relative to libraryFolder, tilde included.
    if (path.starts_with("~/")) {
      if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + path.substr(1);
    }
    return libraryFolder + path;
  }
  const std::string config = platform::UserConfigHome(platform::UserEnvironment::FromProcess());
  return config.empty() ? std::string() : config + "/vantic/vantic.ini";
}

AdapterChoice ActiveAdapter(const std::string& libraryFolder) {
  const std::string userPath = UserSettingsPath(libraryFolder);
  const platform::PrivateProfile user =
      userPath.empty() ? platform::PrivateProfile() : platform::PrivateProfile::Load(userPath);
  const platform::PrivateProfile library =
      platform::PrivateProfile::Load(libraryFolder + "vantic.ini");
  // Each key falls through the sources on its own, so the backend may come from the environment
  // and the address from a file.
  const auto lookUp = [&](const char* variable, const char* key) {
    if (auto value = FromEnvironment(variable))
      return value;
    if (auto value = FromProfile(user, key))
      return value;
    return FromProfile(library, key);
  };
  AdapterChoice choice;
  const std::optional<std::string> backend = lookUp(kBackendVariable, kBackendKey);
  if (backend && platform::EqualsIgnoringAsciiCase(*backend, "gdb"))
    choice.kind = AdapterChoice::Kind::Gdb;
  // Kept with the simulator too, so the dialog offers it again.
  choice.address = lookUp(kAddressVariable, kAddressKey).value_or("");
  return choice;
}

AdapterChoice ActiveAdapter() {
  return ActiveAdapter(LinkedLibraryFolder());
}

int WriteAdapterChoice(const std::string& path, const AdapterChoice& choice) {
  const bool gdb = choice.kind == AdapterChoice::Kind::Gdb;
  // Checked before anything is created, so a refused address leaves the disk untouched.
  if (gdb && !IsValidGdbAddress(choice.address))
    return EINVAL;
  if (path.empty())
    return ENOENT;
  std::error_code error;
  const std::filesystem::path file(path);
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
      return error.value();
  }
  // The profile writer refuses nothing we give it, so a false is the file
  // system's; errno still holds its reason.
  errno = 0;
  // EIO stands in when the write fails without setting errno.
  if (gdb && !platform::WriteProfileString(file, kSection, kAddressKey, choice.address))
    return errno != 0 ? errno : EIO;
  // Cleared again so that a value left by the first write is not reported as the reason for this
  // one.
  errno = 0;
  if (!platform::WriteProfileString(file, kSection, kBackendKey, gdb ? "gdb" : "simulated"))
    return errno != 0 ? errno : EIO;
  return 0;
}

AdapterOverride::AdapterOverride(const AdapterChoice& choice)
    : backend_(SavedVariable(kBackendVariable)), address_(SavedVariable(kAddressVariable)) {
  // The old values were saved in the initializer list, before this changes them. Simulated leaves
  // VANTIC_GDB_ADDRESS as it was.
  if (choice.kind == AdapterChoice::Kind::Gdb) {
    ::setenv(kBackendVariable, "gdb", 1);
    ::setenv(kAddressVariable, choice.address.c_str(), 1);
  } else {
    ::setenv(kBackendVariable, "simulated", 1);
  }
}

AdapterOverride::~AdapterOverride() {
  RestoreVariable(kBackendVariable, backend_);
  RestoreVariable(kAddressVariable, address_);
}

}  // namespace fq::adapter
