// The library's settings: the file vantic.ini beside the library (section
// [vantic]), each key overridable by an environment variable named VANTIC_
// followed by the key in upper case with '.' as '_' (catalogue ->
// VANTIC_CATALOGUE, result.UpdateTarget -> VANTIC_RESULT_UPDATETARGET).
// VANTIC_INI names another settings file. Settings are read afresh on every
// call, so a test or a user can change them while a program runs.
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

enum class Backend { Simulated, None };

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
  bool badSetting = false;  // some value could not be read; see badSettingText
  std::string badSettingText;

  // The result a function has been told to give, if any.
  std::optional<std::int32_t> ForcedResult(std::string_view function) const;

  std::string iniPath;
  platform::PrivateProfile profile;
};

// The folder of libvantic.so itself, ending with '/'; empty when unknown.
std::string LibraryFolder();

// Reads vantic.ini (or $VANTIC_INI) and the environment.
Settings ReadSettings();

}  // namespace vantic
