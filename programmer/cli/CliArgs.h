// The command line of flashquill-cli read into plain values. Parsing checks
// the form of every argument (known options of the command, values present,
// hexadecimal numbers, combinations that cannot work); what depends on the
// part (option names and values, address limits) is checked by the job.
#pragma once

#include "AdapterChoice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fq::cli {

enum class Command {
  None,  // no command: the program's help
  Parts,
  Image,
  Program,
  CheckId,
  ReadChecksum,
  OffLine,
  SaveProject,
  ShowProject,
  History
};

// One image file and the data-area address given just before it.
struct ImageFileArg {
  std::string path;
  std::optional<std::uint32_t> at;  // unset: the code area
};

struct CliArgs {
  Command command = Command::None;
  std::string commandName;
  bool help = false;
  bool json = false;
  int language = 0;  // texts::kEnglish or texts::kChinese
  // --adapter: the adapter for this run, over the library's settings.
  std::optional<adapter::AdapterChoice> adapter;

  std::string part;
  std::vector<ImageFileArg> files;
  std::optional<std::uint8_t> fill;
  bool fillUnused = false;
  bool keep = false;
  std::optional<std::string> isp;  // "default" or a file
  std::optional<std::string> output;
  std::optional<std::string> project;
  std::vector<std::pair<std::string, std::string>> options;  // NAME, VALUE in order
  std::optional<std::string> customerString;

  std::optional<std::uint16_t> maxCounter;
  std::optional<std::string> serialString;
  std::optional<std::uint32_t> serialNumber;
  std::optional<std::uint32_t> serialAddress;
  bool autoIncrement = false;

  // The history: --no-history and --history-url (the shared server for this
  // run, over the setting; empty for none) for a recorded run; the
  // listing's filters.
  bool noHistory = false;
  std::optional<std::string> historyUrl;
  std::optional<std::int64_t> since;
  std::optional<bool> passed;
  bool csv = false;

  // Whether the job carries code: image files, ISP code or a project.
  bool HasCode() const { return !files.empty() || isp.has_value() || project.has_value(); }
};

struct UsageError {
  std::string message;  // in the current language
};

struct ParsedArgs {
  CliArgs args;
  std::optional<UsageError> error;
};

// Reads argv[1..]. "--lang" is applied to the language index as soon as it
// is read, so that later errors are already in that language.
ParsedArgs ParseArgs(const std::vector<std::string>& arguments);

// A hexadecimal number: an optional "0x", then 1 to 8 hexadecimal digits and
// nothing else.
std::optional<std::uint32_t> ParseStrictHex(const std::string& text);

// The command's name as typed, or nullptr for Command::None.
const char* CommandName(Command command);

// The help texts (English).
std::string ProgramHelp();
std::string CommandHelp(Command command);

}  // namespace fq::cli
