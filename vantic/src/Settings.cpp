/*
 * Builds one settings snapshot from environment variables and two INI files. ReadSettings passes
 * the library's folder to ReadSettingsFrom, which must load both files before its first lookup,
 * since every lookup goes through SettingsSources::Find. Values with a fixed form are parsed and
 * range-checked; one that fails leaves the default in place and is recorded by NoteBad, so a bad
 * value does not stop the reading. The loaded sources stay inside the snapshot because
 * ForcedResult looks up its keys later, when a function asks.
 */
#include "Settings.h"

#include "AsciiText.h"
#include "CatalogueText.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace vantic {

namespace {

constexpr char kSection[] = "vantic";
constexpr char kIniName[] = "vantic.ini";
constexpr char kCatalogueName[] = "vantic_parts.txt";
constexpr std::size_t kValueSize = 4096;

std::string EnvName(std::string_view key) {
  std::string name = "VANTIC_";
  for (char c : key) {
    name += c == '.' ? '_' : platform::AsciiToUpper(c);
  }
  return name;
}

std::optional<std::string> FromProfile(const platform::PrivateProfile& profile,
                                       std::string_view key) {
  // A default that no real value can equal tells a missing key apart.
  static constexpr char kMissing[] = "\x01";
  std::string value(platform::Trim(profile.GetString(kSection, key, kMissing, kValueSize)));
  // A blank entry counts as missing, so a blank line in the user's file lets the library's file
  // answer.
  if (value == kMissing || value.empty())
    return std::nullopt;
  return value;
}

// The base is joined by plain concatenation and must end with '/': "parts.txt" with base "/opt/v/"
// gives "/opt/v/parts.txt". An empty path stays empty instead of turning into the base folder.
std::string Absolute(const std::string& path, const std::string& base) {
  if (path.empty() || path.front() == '/')
    return path;
  // Only the slash form is expanded, so "~name/x" is treated as relative. Without HOME, "~/x" is
  // also joined to the base.
  if (path.size() >= 2 && path[0] == '~' && path[1] == '/') {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
      return std::string(home) + path.substr(1);
    }
  }
  return base + path;
}

// $XDG_CONFIG_HOME/vantic/vantic.ini, ~/.config/vantic/vantic.ini without
// it; empty when neither is known.
std::string UserSettingsFile() {
  // A relative XDG value is ignored, as the XDG base directory rules require, and HOME is tried
  // next.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/vantic/" + kIniName;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config/vantic/" + kIniName;
  }
  return {};
}

std::string DefaultStateDir() {
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/vantic";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.local/state/vantic";
  }
  // With neither variable usable the state lands in the temporary folder, so the result is still a
  // usable path and not empty.
  return (std::filesystem::temp_directory_path() / "vantic-state").string();
}

std::optional<Fault> ParseFault(std::string_view text) {
  static const struct {
    const char* name;
    Fault fault;
  } kFaults[] = {
      {"none", Fault::None},
      {"no_adapter", Fault::NoAdapter},
      {"old_adapter", Fault::OldAdapter},
      {"wrong_target", Fault::WrongTarget},
      {"locked", Fault::Locked},
      {"voltage", Fault::Voltage},
      {"not_responding", Fault::NotResponding},
      {"fail_midway", Fault::FailMidway},
      {"options_fail", Fault::OptionsFail},
      {"verify_fail", Fault::VerifyFail},
  };
  // Names match in any ASCII letter case. An unknown name gives nullopt, which the caller can tell
  // from the valid value "none".
  std::string lower = platform::AsciiToLower(text);
  for (const auto& row : kFaults) {
    if (lower == row.name)
      return row.fault;
  }
  return std::nullopt;
}

// The third outcome, nullopt, means the text is neither yes nor no; it lets the caller keep the
// default and report the text.
std::optional<bool> ParseBool(std::string_view text) {
  std::string lower = platform::AsciiToLower(text);
  if (lower == "1" || lower == "yes" || lower == "on" || lower == "true")
    return true;
  if (lower == "0" || lower == "no" || lower == "off" || lower == "false")
    return false;
  return std::nullopt;
}

void NoteBad(Settings& s, std::string_view key, std::string_view value) {
  std::string origin;
  // The lookup is repeated only to learn which variable or file supplied the value, so a message
  // reads: VANTIC_SPEED: speed = "fast" is not understood.
  s.sources.Find(key, &origin);
  s.badSetting = true;
  if (!s.badSettingText.empty())
    s.badSettingText += "; ";
  s.badSettingText +=
      origin + ": " + std::string(key) + " = \"" + std::string(value) + "\" is not understood";
}

}  // namespace

std::string LibraryFolder() {
  Dl_info info{};
  // dladdr is given this function's own address, so it reports the shared object that holds this
  // code and not the running program.
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::error_code ec;
  // The loader may report a relative path; it is completed from the current folder.
  std::filesystem::path file = std::filesystem::absolute(info.dli_fname, ec);
  if (ec)
    return {};
  std::string folder = file.parent_path().string();
  return folder.empty() ? std::string() : folder + "/";
}

std::optional<std::string> SettingsSources::Find(std::string_view key, std::string* origin) const {
  std::string variable = EnvName(key);
  if (const char* env = std::getenv(variable.c_str()); env != nullptr) {
    std::string value(platform::Trim(env));
    // A variable that is set but blank does not hide the files; the search goes on below.
    if (!value.empty()) {
      if (origin != nullptr)
        *origin = variable;
      return value;
    }
  }
  // The order of this list is the priority: the user's file wins over the library's. The pairs
  // hold pointers, so neither profile is copied.
  for (const auto& [file, profile] :
       {std::pair{&userFile, &user}, std::pair{&libraryFile, &library}}) {
    if (std::optional<std::string> value = FromProfile(*profile, key)) {
      if (origin != nullptr)
        *origin = *file;
      return value;
    }
  }
  return std::nullopt;
}

std::optional<std::int32_t> Settings::ForcedResult(std::string_view function) const {
  std::optional<std::string> text = sources.Find("result." + std::string(function));
  if (!text)
    return std::nullopt;
  std::optional<std::int64_t> value = ParseNumber(*text);
  // Both signed and unsigned spellings are accepted: -1 and 4294967295 give the same result, -1.
  // Text outside that range, or not a number, counts as no forced result.
  if (!value || *value < INT32_MIN || *value > UINT32_MAX)
    return std::nullopt;
  // Codes such as 0x2000000D are written unsigned; the ABI carries int32.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
}

Settings ReadSettings() {
  return ReadSettingsFrom(LibraryFolder());
}

Settings ReadSettingsFrom(const std::string& folder) {
  Settings s;
  SettingsSources& sources = s.sources;
  if (const char* ini = std::getenv("VANTIC_INI"); ini != nullptr && *ini != '\0') {
    // A relative VANTIC_INI is taken from the library's folder, not the current one. The named
    // file replaces the per-user file; the two are not merged.
    sources.userFile = Absolute(ini, folder);
  } else {
    sources.userFile = UserSettingsFile();
  }
  if (!sources.userFile.empty())
    sources.user = platform::PrivateProfile::Load(sources.userFile);
  sources.libraryFile = folder + kIniName;
  sources.library = platform::PrivateProfile::Load(sources.libraryFile);
  auto Lookup = [&sources](const char* key) { return sources.Find(key); };

  if (auto v = Lookup("backend")) {
    std::string lower = platform::AsciiToLower(*v);
    if (lower == "simulated") {
      s.backend = Backend::Simulated;
    } else if (lower == "none") {
      s.backend = Backend::None;
    } else if (lower == "gdb") {
      s.backend = Backend::Gdb;
    } else {
      NoteBad(s, "backend", *v);
    }
  }
  // The default name passes through the same call, so it resolves beside the library.
  s.cataloguePath = Absolute(Lookup("catalogue").value_or(kCatalogueName), folder);
  if (auto v = Lookup("state_dir")) {
    s.stateDir = Absolute(*v, folder);
  } else {
    s.stateDir = DefaultStateDir();
  }
  if (auto v = Lookup("speed")) {
    auto n = ParseNumber(*v);
    if (n && *n >= 0 && *n <= 1 << 20) {
      s.speedKiB = static_cast<std::uint32_t>(*n);
    } else {
      NoteBad(s, "speed", *v);
    }
  }
  if (auto v = Lookup("offline")) {
    if (auto b = ParseBool(*v)) {
      s.offline = *b;
    } else {
      NoteBad(s, "offline", *v);
    }
  }
  if (auto v = Lookup("target"))
    s.target = *v;
  if (auto v = Lookup("fault")) {
    if (auto f = ParseFault(*v)) {
      s.fault = *f;
    } else {
      NoteBad(s, "fault", *v);
    }
  }
  if (auto v = Lookup("fail_at")) {
    auto n = ParseNumber(*v);
    if (n && *n >= 0 && *n <= 100) {
      s.failAt = static_cast<int>(*n);
    } else {
      NoteBad(s, "fail_at", *v);
    }
  }
  if (auto v = Lookup("check_id_answer")) {
    auto n = ParseNumber(*v);
    // Unlike ForcedResult, this takes the signed range only: 4294967295 is reported as bad, not
    // read as -1.
    if (n && *n >= INT32_MIN && *n <= INT32_MAX) {
      s.checkIdAnswer = static_cast<std::int32_t>(*n);
    } else {
      NoteBad(s, "check_id_answer", *v);
    }
  }
  if (auto v = Lookup("customer_id")) {
    auto n = ParseNumber(*v);
    if (n && *n >= 0 && *n <= 255) {
      s.customerId = static_cast<std::uint8_t>(*n);
    } else {
      NoteBad(s, "customer_id", *v);
    }
  }
  if (auto v = Lookup("gdb.address"))
    s.gdbAddress = *v;
  if (auto v = Lookup("gdb.timeout")) {
    auto n = ParseNumber(*v);
    // Zero is refused here, while speed accepts it; the upper limit is one hour in milliseconds.
    if (n && *n >= 1 && *n <= 3600000) {
      s.gdbTimeoutMs = static_cast<std::uint32_t>(*n);
    } else {
      NoteBad(s, "gdb.timeout", *v);
    }
  }
  if (auto v = Lookup("gdb.reset"))
    s.gdbReset = *v;
  if (auto v = Lookup("gdb.connect_commands"))
    s.gdbConnectCommands = *v;
  return s;
}

}  // namespace vantic
