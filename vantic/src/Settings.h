// The library's settings, section [vantic] of INI files. Each key comes from
// the first of:
//   1. the environment variable VANTIC_ and the key in upper case with '.'
//      as '_' (catalogue -> VANTIC_CATALOGUE, gdb.address ->
//      VANTIC_GDB_ADDRESS, result.UpdateTarget -> VANTIC_RESULT_UPDATETARGET);
//   2. the user's file: the one VANTIC_INI names, else
//      $XDG_CONFIG_HOME/vantic/vantic.ini (~/.config when unset);
//   3. vantic.ini beside the library.
// A blank value counts as not given. Settings are read afresh on every call,
// so a test or a user can change them while a program runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateProfile.h"

namespace vantic {

// Faults the simulated adapter can be told to show.
enum class Fault {
  None,
  NoAdapter,      // every adapter call: no adapter found
  OldAdapter,     // adapter calls: adapter hardware too old
  WrongTarget,    // the connected chip is none of the catalogue's parts
  Locked,         // the chip reports code protection
  Voltage,        // target voltage out of range
  NotResponding,  // the chip does not answer
  FailMidway,     // programming stops at fail_at percent
  OptionsFail,    // the code is programmed, the options are not
  VerifyFail,     // the read-back differs from what was written
};

enum class Backend { Simulated, None, Gdb };

// The two settings files, read once per call.
struct SettingsSources {
  std::string userFile;  // VANTIC_INI, else the per-user file; may not exist
  platform::PrivateProfile user;
  std::string libraryFile;  // vantic.ini beside the library
  platform::PrivateProfile library;

  // The trimmed value of `key` from the first source that has a non-blank
  // one; `origin` names that source (the variable or the file).
  std::optional<std::string> Find(std::string_view key, std::string* origin = nullptr) const;
};

// A parsed snapshot of every setting, with the defaults applied.
struct Settings {
  Backend backend = Backend::Simulated;
  std::string cataloguePath;    // absolute
  std::string stateDir;         // absolute; created on demand
  std::uint32_t speedKiB = 32;  // programming speed; 0 = no delay
  bool offline = true;
  std::string target = "selected";  // "selected", a part name or a part id
  Fault fault = Fault::None;
  int failAt = 50;  // percent
  std::optional<std::int32_t> checkIdAnswer;
  std::uint8_t customerId = 0;

  // The GDB remote-protocol backend.
  std::string gdbAddress;             // HOST:PORT, unix:PATH or a serial device path
  std::uint32_t gdbTimeoutMs = 5000;  // per wait for the server
  std::string gdbReset;               // monitor command that resets and runs the target
  std::string gdbConnectCommands;     // monitor commands after connecting, ';' between

  bool badSetting = false;  // some value could not be read; see badSettingText
  std::string badSettingText;

  // The result a function has been told to give, if any.
  std::optional<std::int32_t> ForcedResult(std::string_view function) const;

  SettingsSources sources;
};

// The folder of libvantic.so itself, ending with '/'; empty when unknown.
std::string LibraryFolder();

// Reads the environment and the settings files, taking the library's own
// folder from `libraryFolder` (ending with '/'); ReadSettings() uses
// LibraryFolder().
Settings ReadSettingsFrom(const std::string& libraryFolder);
Settings ReadSettings();

}  // namespace vantic
