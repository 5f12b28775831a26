/*
 * Turns the command line into a filled-in argument record or a single usage error. Two tables
 * drive it: one gives each command a bit mask of the option groups it takes, the other gives each
 * option its group and whether it needs a value. Parser first scans for language and JSON output,
 * then walks the arguments once, storing each through Take, and last checks combinations that
 * depend on the whole line. The first error ends the work. Choosing a language also changes the
 * shared text setting, which outlives the parser.
 */
#include "CliArgs.h"

#include "AsciiText.h"

#include "CliTexts.h"
#include "HexEntry.h"
#include "HistoryText.h"
#include "OffLineSettings.h"
#include "TextTable.h"

namespace fq::cli {
namespace {

// Which options a command takes.
enum Accepts : unsigned {
  // Each group is one bit, so a command's mask and an option's group are compared with a single
  // AND. For example, program has 1 + 4 + 64 = 69: --history-url (64) passes, while --max-counter
  // (16) gives 0 and is refused.
  kImageOptions = 1u << 0,   // --part, --at, --fill, --fill-unused, --keep, --isp, --option, FILE
  kOutputOption = 1u << 1,   // -o
  kProjectOption = 1u << 2,  // --project
  kCustomerOption = 1u << 3,
  kOffLineOptions = 1u << 4,
  kProjectFile = 1u << 5,  // one positional project file
  kRecorded = 1u << 6,     // --no-history, --history-url: runs the history records
  kHistoryOptions = 1u << 7,
};

struct CommandRow {
  Command command;
  const char* name;
  unsigned accepts;
};

// The mask also decides what a positional argument after the command means: a project file, an
// image file or, with neither bit set, an error. A mask of 0 leaves only the options of group 0.
const CommandRow kCommands[] = {
    {Command::Parts, "parts", 0},
    {Command::Image, "image", kImageOptions | kOutputOption},
    {Command::Program, "program", kImageOptions | kProjectOption | kRecorded},
    {Command::CheckId, "check-id", kImageOptions | kProjectOption | kRecorded},
    {Command::ReadChecksum, "read-checksum", kImageOptions | kProjectOption | kRecorded},
    {Command::OffLine, "offline", kImageOptions | kProjectOption | kOffLineOptions | kRecorded},
    {Command::SaveProject, "save-project", kImageOptions | kOutputOption | kCustomerOption},
    {Command::ShowProject, "show-project", kProjectFile},
    {Command::History, "history", kHistoryOptions},
};

const CommandRow* FindCommand(const std::string& name) {
  for (const CommandRow& row : kCommands) {
    if (name == row.name)
      return &row;
  }
  return nullptr;
}

// The group an option belongs to; 0 for options every command takes.
struct OptionRow {
  const char* name;
  bool takesValue;
  unsigned group;
};

// Every name here needs a branch in Take as well. Without one the option would be accepted and
// then dropped silently, because Take reports success for names it does not know.
const OptionRow kOptions[] = {
    {"--help", false, 0},
    {"-h", false, 0},
    {"--json", false, 0},
    {"--lang", true, 0},
    {"--adapter", true, 0},
    {"--part", true, kImageOptions},
    {"--at", true, kImageOptions},
    {"--fill", true, kImageOptions},
    {"--fill-unused", false, kImageOptions},
    {"--keep", false, kImageOptions},
    {"--isp", true, kImageOptions},
    {"--option", true, kImageOptions},
    {"-o", true, kOutputOption},
    {"--output", true, kOutputOption},
    {"--project", true, kProjectOption},
    {"--customer-string", true, kCustomerOption},
    {"--max-counter", true, kOffLineOptions},
    {"--serial-string", true, kOffLineOptions},
    {"--serial-number", true, kOffLineOptions},
    {"--serial-address", true, kOffLineOptions},
    {"--auto-increment", false, kOffLineOptions},
    {"--no-history", false, kRecorded},
    {"--history-url", true, kRecorded},
    {"--since", true, kHistoryOptions},
    {"--result", true, kHistoryOptions},
    {"--csv", false, kHistoryOptions},
};

const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& row : kOptions) {
    // Only the full name matches; abbreviated options are not recognised.
    if (name == row.name)
      return &row;
  }
  return nullptr;
}

class Parser {
 public:
  // Only a reference is kept, so the argument list must outlive the parser.
  explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // Meant to be called once per parser, since the collected arguments are moved out at the end.
  ParsedArgs Run() {
    // The language and the output form come first, so that an error found
    // before them is already reported in them.
    for (std::size_t i = 0; i < arguments_.size() && arguments_[i] != "--"; ++i) {
      // Only zh is looked for here. Parse handles --lang again in its turn, where en and bad
      // values are dealt with and the last valid one wins.
      if (arguments_[i] == "--lang=zh" ||
          (arguments_[i] == "--lang" && i + 1 < arguments_.size() && arguments_[i + 1] == "zh"))
        texts::SetLanguageIndex(texts::kChinese);
      if (arguments_[i] == "--json")
        args_.json = true;
    }
    ParsedArgs parsed;
    // A help request skips the check of combinations, so "program --help" works without a part or
    // file. Errors met while parsing are still reported, even with --help on the line.
    parsed.error = Parse();
    if (!parsed.error && !args_.help)
      parsed.error = Validate();
    // The arguments are handed over on failure too, so the caller can still see that JSON output
    // was asked for. The move has to follow Validate, which reads them.
    parsed.args = std::move(args_);
    return parsed;
  }

 private:
  // The text is built at once, in the language set at that moment. The result always holds an
  // error, so callers can return it directly.
  std::optional<UsageError> Fail(std::int32_t key, const std::vector<std::string>& fields) {
    return UsageError{CliText(key, fields)};
  }

  // The first positional argument is the command, and its mask governs everything after it.
  // Options of a particular command must therefore follow the command, while those of group 0 may
  // stand anywhere before "--".
  std::optional<UsageError> Parse() {
    bool optionsEnded = false;
    std::optional<std::uint32_t> pendingAt;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
      std::string argument = arguments_[i];
      // A lone "-" is too short to be an option and counts as positional, as does everything after
      // "--".
      const bool looksLikeOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
      if (!looksLikeOption) {
        if (args_.command == Command::None && args_.commandName.empty()) {
          const CommandRow* row = FindCommand(argument);
          if (row == nullptr)
            return Fail(kTextUnknownCommand, {argument});
          args_.command = row->command;
          args_.commandName = row->name;
          accepts_ = row->accepts;
          continue;
        }
        // This has to come before the image file test: show-project lacks the image bit and would
        // be refused there. A second project file is an error.
        if (accepts_ & kProjectFile) {
          if (args_.project)
            return Fail(kTextUnknownArgument, {argument});
          args_.project = argument;
          continue;
        }
        if (!(accepts_ & kImageOptions))
          return Fail(kTextUnknownArgument, {argument});
        // An address belongs to the next file only. In "--at 100 a.bin b.bin", a.bin gets 0x100
        // and b.bin gets no address, because the pending value is cleared after use.
        args_.files.push_back({argument, pendingAt});
        pendingAt.reset();
        continue;
      }
      if (argument == "--") {
        optionsEnded = true;
        continue;
      }
      std::optional<std::string> value;
      // Only long options may carry their value after "=", and the split is at the first one:
      // "--option=A=B" becomes the name --option and the value "A=B". "-o=x" stays whole and is
      // not found in the table.
      if (const std::size_t equals = argument.find('=');
          argument.rfind("--", 0) == 0 && equals != std::string::npos) {
        value = argument.substr(equals + 1);
        argument.resize(equals);
      }
      const OptionRow* option = FindOption(argument);
      if (option == nullptr)
        return Fail(kTextUnknownArgument, {argument});
      // Before any command the mask is 0, so a command's option is reported as unknown; there is
      // no command name yet to put in the other message.
      if (option->group != 0 && !(accepts_ & option->group)) {
        if (args_.command == Command::None)
          return Fail(kTextUnknownArgument, {argument});
        return Fail(kTextNotForCommand, {argument, args_.commandName});
      }
      if (option->takesValue && !value) {
        if (i + 1 >= arguments_.size())
          return Fail(kTextMissingValue, {argument});
        // The next argument is consumed whatever it looks like, even when it starts with a dash.
        // Advancing the index keeps it from being read again as an argument of its own.
        value = arguments_[++i];
      } else if (!option->takesValue && value) {
        return Fail(kTextBadValue, {*value, argument});
      }
      if (auto error = Take(argument, value.value_or(""), pendingAt))
        return error;
    }
    // An address still pending here had no file after it, and would otherwise be lost without
    // notice.
    if (pendingAt)
      return Fail(kTextRequired, {"FILE after --at"});
    return std::nullopt;
  }

  // Stores one option whose name and value have already been separated and checked against the
  // tables. Repeating an option replaces its earlier value, except --option, which adds an entry
  // each time.
  std::optional<UsageError> Take(const std::string& name, const std::string& value,
                                 std::optional<std::uint32_t>& pendingAt) {
    if (name == "--help" || name == "-h") {
      args_.help = true;
    } else if (name == "--json") {
      args_.json = true;
    } else if (name == "--lang") {
      if (value == "en") {
        args_.language = texts::kEnglish;
      } else if (value == "zh") {
        args_.language = texts::kChinese;
      } else {
        return Fail(kTextBadValue, {value, name});
      }
      // Takes effect immediately, so errors further along the line use the new language. A bad
      // value returns above and leaves the setting alone.
      texts::SetLanguageIndex(args_.language);
    } else if (name == "--adapter") {
      args_.adapter = adapter::ParseAdapterArgument(value);
      if (!args_.adapter)
        return Fail(kTextBadAdapter, {value});
    } else if (name == "--part") {
      args_.part = value;
    } else if (name == "--at") {
      pendingAt = ParseStrictHex(value);
      if (!pendingAt)
        return Fail(kTextBadValue, {value, name});
    } else if (name == "--fill") {
      const std::optional<std::uint32_t> fill = ParseStrictHex(value);
      // Only 00 and FF are accepted as fill bytes, so "ff" and "0xFF" pass while "7F" is refused.
      if (!fill || (*fill != 0x00 && *fill != 0xFF))
        return Fail(kTextBadValue, {value, name});
      args_.fill = static_cast<std::uint8_t>(*fill);
    } else if (name == "--fill-unused") {
      args_.fillUnused = true;
    } else if (name == "--keep") {
      args_.keep = true;
    } else if (name == "--isp") {
      if (value.empty())
        return Fail(kTextBadValue, {value, name});
      args_.isp = value;
    } else if (name == "--option") {
      // The name before "=" must not be empty, but the value may be. "A=" stores A with an empty
      // text, and "A=B=C" stores A with "B=C".
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos || equals == 0)
        return Fail(kTextBadValue, {value, name});
      args_.options.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (name == "-o" || name == "--output") {
      if (value.empty())
        return Fail(kTextBadValue, {value, name});
      args_.output = value;
    } else if (name == "--project") {
      if (value.empty())
        return Fail(kTextBadValue, {value, name});
      args_.project = value;
    } else if (name == "--customer-string") {
      // The record keeps 16 bytes; a longer text would be cut unnoticed.
      if (value.size() > 16)
        return Fail(kTextBadValue, {value, name});
      args_.customerString = value;
    } else if (name == "--max-counter") {
      const project::MaxCounterCheck check = project::CheckMaxCounter(value);
      if (!check.valid)
        return UsageError{CliText(kTextBadValue, {value, name}) + ": " + check.message};
      args_.maxCounter = check.value;
    } else if (name == "--serial-string") {
      // The limit counts bytes, not characters, so a text with multi-byte characters reaches it
      // sooner.
      if (value.size() > 12)
        return Fail(kTextSerialString, {});
      args_.serialString = value;
    } else if (name == "--serial-number") {
      args_.serialNumber = ParseStrictHex(value);
      if (!args_.serialNumber)
        return Fail(kTextBadValue, {value, name});
    } else if (name == "--serial-address") {
      args_.serialAddress = ParseStrictHex(value);
      if (!args_.serialAddress)
        return Fail(kTextBadValue, {value, name});
    } else if (name == "--auto-increment") {
      args_.autoIncrement = true;
    } else if (name == "--no-history") {
      args_.noHistory = true;
    } else if (name == "--history-url") {
      // Empty is allowed: no server for this run. Never echoed, as it may
      // carry a password.
      args_.historyUrl = value;
    } else if (name == "--since") {
      args_.since = history::ParseDate(value);
      if (!args_.since)
        return Fail(kTextBadValue, {value, name});
    } else if (name == "--result") {
      if (value != "pass" && value != "fail")
        return Fail(kTextBadValue, {value, name});
      args_.passed = value == "pass";
    } else if (name == "--csv") {
      args_.csv = true;
    }
    return std::nullopt;
  }

  // Checks what can only be judged once the whole line is read. A missing command is not an error
  // here; the caller gets Command::None and no message.
  std::optional<UsageError> Validate() {
    const Command command = args_.command;
    if (command == Command::None || command == Command::Parts)
      return std::nullopt;
    if (args_.noHistory && args_.historyUrl)
      return Fail(kTextConflict, {"--no-history", "--history-url"});
    if (command == Command::History) {
      if (args_.csv && args_.json)
        return Fail(kTextConflict, {"--csv", "--json"});
      return std::nullopt;
    }
    if (command == Command::ShowProject) {
      if (!args_.project)
        return Fail(kTextRequired, {"FILE.vqp"});
      return std::nullopt;
    }
    const bool imagePart = !args_.part.empty() || !args_.files.empty() || args_.isp || args_.fill ||
                           args_.fillUnused || args_.keep;
    // Image settings next to --project are refused, so neither source silently overrides the
    // other.
    if (args_.project && imagePart) {
      const char* other =
          !args_.part.empty() ? "--part" : (!args_.files.empty() ? "FILE" : "--isp");
      return Fail(kTextConflict, {"--project", other});
    }
    if (!args_.project && args_.part.empty())
      return Fail(kTextRequired, {"--part"});
    // check-id and read-checksum are left out: a part or a project is enough for them.
    const bool needsCode = command == Command::Image || command == Command::Program ||
                           command == Command::OffLine || command == Command::SaveProject;
    if (needsCode && !args_.HasCode())
      return Fail(kTextRequired, {command == Command::Image || command == Command::SaveProject
                                      ? "FILE or --isp"
                                      : "FILE, --isp or --project"});
    if (command == Command::SaveProject && !args_.output)
      return Fail(kTextRequired, {"-o FILE.vqp"});
    // Several files are accepted only together with --keep.
    if (args_.files.size() > 1 && !args_.keep)
      return Fail(kTextFilesNeedKeep, {});
    if (args_.fill && !args_.fillUnused)
      return Fail(kTextFillNeedsFillUnused, {});
    return std::nullopt;
  }

  const std::vector<std::string>& arguments_;
  CliArgs args_;
  unsigned accepts_ = 0;
};

}  // namespace

// Reads one to eight hexadecimal digits with an optional 0x, and refuses the whole text on any
// other character. A bare "0x" is too short to count as a prefix, so its x is then tested as a
// digit.
std::optional<std::uint32_t> ParseStrictHex(const std::string& text) {
  std::size_t at = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    at = 2;
  const std::size_t digits = text.size() - at;
  // Eight digits fill 32 bits exactly, so the shift below cannot lose any. Leading zeros count
  // too: "000000001" is refused.
  if (digits == 0 || digits > 8)
    return std::nullopt;
  std::uint32_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = platform::HexDigitValue(text[at]);
    if (digit < 0)
      return std::nullopt;
    // For "1F" the value goes from 0 to 1 and then to 1 * 16 + 15 = 31.
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

const char* CommandName(Command command) {
  for (const CommandRow& row : kCommands) {
    if (row.command == command)
      return row.name;
  }
  // Command::None has no row, so callers must be ready for a null result.
  return nullptr;
}

ParsedArgs ParseArgs(const std::vector<std::string>& arguments) {
  return Parser(arguments).Run();
}

}  // namespace fq::cli
