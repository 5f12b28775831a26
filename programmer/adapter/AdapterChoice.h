// Which adapter the library drives: its simulated one or a GDB server. The
// choice lives in the library's settings (section [vantic], keys `backend`
// and `gdb.address`); this is the program's side of them: reading the
// choice as the library will see it, checking and writing it to the
// per-user file, and the forms it takes on the command line and in the
// status bar.
//
// Guarantees:
//  - ActiveAdapter() looks each key up in the library's order: the
//    environment (VANTIC_BACKEND, VANTIC_GDB_ADDRESS), then the per-user
//    file, then vantic.ini beside the library; a blank value counts as not
//    given and an unknown backend as the simulated one; the address is
//    given whichever backend is chosen;
//  - WriteAdapterChoice() refuses an address IsValidGdbAddress() refuses,
//    keeps every other line of the file, and writes the address before the
//    backend, so the library never reads `backend = gdb` with a stale
//    address; choosing Simulated leaves the remembered address alone;
//  - an AdapterOverride puts its choice into the environment for its own
//    lifetime and then restores the variables exactly as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fq::adapter {

struct AdapterChoice {
  enum class Kind { Simulated, Gdb };
  Kind kind = Kind::Simulated;
  std::string address;  // HOST:PORT, [IPv6]:PORT, unix:PATH or a device path

  bool operator==(const AdapterChoice&) const = default;
};

// Whether the library can connect to `address`: HOST:PORT with a port of
// 1..65535 (an IPv6 host in brackets), unix:PATH, or a device path
// starting with '/'. Blanks and control characters are refused anywhere.
bool IsValidGdbAddress(std::string_view address);

// The command line's form: "simulated" or "gdb:ADDRESS" with a valid
// address; nullopt for anything else.
std::optional<AdapterChoice> ParseAdapterArgument(std::string_view text);

// The status bar's form: "Simulated", or "GDB " and the address.
std::string AdapterStatusText(const AdapterChoice& choice);

// The folder of the adapter library the program is linked with, ending with
// '/'; empty when unknown.
std::string LinkedLibraryFolder();

// The library's per-user settings file: the one VANTIC_INI names (relative
// to `libraryFolder`), else $XDG_CONFIG_HOME/vantic/vantic.ini, else
// ~/.config/vantic/vantic.ini; empty when none is known.
std::string UserSettingsPath(const std::string& libraryFolder);

// The choice the library makes on its next call, for the library in
// `libraryFolder` (ending with '/').
AdapterChoice ActiveAdapter(const std::string& libraryFolder);
// The same for the linked library.
AdapterChoice ActiveAdapter();

// Writes the choice to the settings file `path`, creating its folder.
// Returns 0, EINVAL for an invalid GDB address, or the errno of the step
// that failed.
int WriteAdapterChoice(const std::string& path, const AdapterChoice& choice);

// The choice for the life of one command-line run, over whatever the files
// say.
class AdapterOverride {
 public:
  explicit AdapterOverride(const AdapterChoice& choice);
  ~AdapterOverride();
  AdapterOverride(const AdapterOverride&) = delete;
  AdapterOverride& operator=(const AdapterOverride&) = delete;

 private:
  std::optional<std::string> backend_;
  std::optional<std::string> address_;
};

}  // namespace fq::adapter
