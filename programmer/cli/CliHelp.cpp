/*
 * Builds the help that the command line prints, as plain strings and without looking at the
 * arguments or the parts. Three shared blocks hold the options that several commands have in
 * common, and each command's usage text is put together from its own lines and the blocks that
 * apply to it. Both public functions end with the common block, so a change there shows up in
 * every help text. The limits and exit codes are written out by hand here, so they have to be kept
 * in step with the code that enforces them.
 */
#include "CliArgs.h"

namespace fq::cli {
namespace {

// The pieces are adjacent string literals that the compiler joins, so each line needs its own "\n"
// and a comma between them would not compile. The exit codes repeat kExitOk to kExitAdapter of
// CliJob.h and have to change together with them.
constexpr const char kCommonHelp[] =
    "Common options:\n"
    "  --json          print one JSON object on stdout instead of text lines\n"
    "  --lang en|zh    language of the messages (default en)\n"
    "  --adapter simulated|gdb:ADDRESS\n"
    "                  the adapter for this run, over the library's settings:\n"
    "                  the simulated one, or the GDB server at ADDRESS\n"
    "                  (HOST:PORT, unix:PATH or a serial device such as\n"
    "                  /dev/ttyACM0)\n"
    "  --help          this help\n"
    "\n"
    "Output: text lines \"key: value\", then one last line \"OK: message\" or\n"
    "\"FAILED: message\". Message boxes of the window become lines on stderr.\n"
    "Exit codes: 0 success, 1 internal failure, 2 usage error, 3 input error\n"
    "(file, format, size), 4 adapter error.\n";

// "--at" goes before its FILE because ImageFileArg keeps the address with the file it precedes: in
// "--at 1000 a.bin b.bin" only a.bin gets an address. The fill options reach the buffer through
// the first FILE, or through the ISP code; see CliJob::ComposeImage.
constexpr const char kImageHelp[] =
    "Image options (the buffer is composed as Load File composes it):\n"
    "  --part NAME         the part (see \"flashquill-cli parts\")\n"
    "  --at HEX            place the FILE that follows in the data area at HEX\n"
    "                      (default: the code area from address 0)\n"
    "  --fill-unused       the buffer spans the whole flash\n"
    "  --fill 00|ff        the byte of unused space (with --fill-unused;\n"
    "                      default: the part's fill)\n"
    "  --keep              merge every FILE into the buffer built so far\n"
    "                      (needed for more than one FILE)\n"
    "  --isp default|FILE  insert the part's default ISP code or a file's, as\n"
    "                      Insert ISP does, after the FILEs\n"
    "  --option NAME=VALUE set a hardware option (repeatable, in order); VALUE\n"
    "                      is one of the option's choices, 0/1 for switches\n"
    "  FILE...             binary, or Intel HEX when the name ends in .hex\n";

// Shared by program, check-id, read-checksum and offline, the same four commands that the history
// help names. The text ends in a blank line because kImageHelp follows it each time.
constexpr const char kRecordedHelp[] =
    "The run is recorded as one row of the history\n"
    "($XDG_STATE_HOME/FlashQuill/history.sqlite). A row that cannot be written\n"
    "is reported on stderr and changes nothing else.\n"
    "  --no-history        leave this run out of the history\n"
    "  --history-url URL   send the rows to this PostgreSQL server (a libpq URI\n"
    "                      or key=value string) instead of the [history] url of\n"
    "                      history.ini; empty for none. Rows the server cannot\n"
    "                      take wait in the local file for a later run; stderr\n"
    "                      says how many wait, the report and exit code stay.\n\n";

}  // namespace

std::string ProgramHelp() {
  // The first literal is wrapped in std::string because "+" cannot join two character arrays. The
  // same holds for the cases of CommandHelp that append a block.
  return std::string(
             "Usage: flashquill-cli COMMAND [options]\n"
             "\n"
             "Commands:\n"
             "  parts          list the parts with their options\n"
             "  image          compose the code buffer, print its size and checksums\n"
             "  program        program the target (Update Target)\n"
             "  check-id       check the target's device ID\n"
             "  read-checksum  read the target's chip checksum\n"
             "  offline        store an off-line job in the adapter\n"
             "  save-project   save the job as a VQP project\n"
             "  show-project   show what a VQP project holds\n"
             "  history        list the recorded runs\n"
             "\n"
             "\"flashquill-cli COMMAND --help\" describes a command.\n"
             "\n") +
         kCommonHelp;
}

// Each case only fills in the text, and the common block is added once after the switch. There is
// no default case, so a new Command without a case of its own would get nothing but the common
// options.
std::string CommandHelp(Command command) {
  std::string text;
  switch (command) {
    case Command::None:
      // Returns at once because ProgramHelp already ends with the common block; going on to the
      // end would print it twice.
      return ProgramHelp();
    case Command::Parts:
      text =
          "Usage: flashquill-cli parts\n"
          "Lists the parts the window offers: type, series, flash size, default\n"
          "fill and the hardware options with their choices.\n";
      break;
    case Command::Image:
      text = std::string(
                 "Usage: flashquill-cli image --part NAME [image options] FILE... [-o OUT.bin]\n"
                 "Composes the buffer, prints size, buffer checksum and chip checksum, and\n"
                 "with -o writes the buffer to OUT.bin (replaced atomically).\n\n") +
             kImageHelp;
      break;
    case Command::Program:
      text = std::string(
                 "Usage: flashquill-cli program (--part NAME [image options] FILE... |\n"
                 "                               --project FILE.vqp) [--option NAME=VALUE]\n"
                 "Programs and verifies the target as Update Target does.\n\n") +
             kRecordedHelp + kImageHelp;
      break;
    case Command::CheckId:
      text = std::string(
                 "Usage: flashquill-cli check-id (--part NAME | --project FILE.vqp)\n"
                 "Checks the target's device ID; a locked or wrong chip fails (exit 4).\n\n") +
             kRecordedHelp + kImageHelp;
      break;
    case Command::ReadChecksum:
      // FILE is optional here, unlike for program and offline, because the checksum can be read
      // without any code to compare it with.
      text = std::string(
                 "Usage: flashquill-cli read-checksum (--part NAME [image options] [FILE...] |\n"
                 "                                     --project FILE.vqp)\n"
                 "Reads the chip checksum. With code it is compared with the buffer's chip\n"
                 "checksum, and a difference fails (exit 4).\n\n") +
             kRecordedHelp + kImageHelp;
      break;
    case Command::OffLine:
      // The address limits are those CliJob::EditOffLineSettings applies. With a flash of 0x10000
      // bytes the highest address is 0x10000 - 0x10 = FFF0.
      text = std::string(
                 "Usage: flashquill-cli offline (--part NAME [image options] FILE... |\n"
                 "                               --project FILE.vqp) [off-line options]\n"
                 "Stores the job in the adapter for off-line programming.\n\n"
                 "Off-line options:\n"
                 "  --max-counter N       runs allowed, 0..65534\n"
                 "  --serial-string S     up to 12 bytes written with the serial number\n"
                 "  --serial-number HEX   the first serial number\n"
                 "  --serial-address HEX  where it goes: a multiple of 4, at most the\n"
                 "                        flash size - 16 (the default)\n"
                 "  --auto-increment      count the serial number up per target\n"
                 "Any serial option switches the serial number on.\n\n") +
             kRecordedHelp + kImageHelp;
      break;
    case Command::SaveProject:
      // Leaves out the block about the history, since saving a project is not one of the recorded
      // runs.
      text = std::string(
                 "Usage: flashquill-cli save-project --part NAME [image options] FILE...\n"
                 "                                   -o FILE.vqp [--customer-string S]\n"
                 "Saves the job as a VQP project (an existing file is replaced).\n\n") +
             kImageHelp;
      break;
    case Command::ShowProject:
      text =
          "Usage: flashquill-cli show-project FILE.vqp\n"
          "Shows the project's part, options, sizes, checksums, off-line settings and\n"
          "customer string.\n";
      break;
    case Command::History:
      text =
          "Usage: flashquill-cli history [--since DATE] [--result pass|fail] [--csv]\n"
          "Lists the runs of program, check-id, read-checksum and offline, from this\n"
          "program and from the window, oldest first, one line each.\n"
          "  --since DATE        runs at or after DATE: YYYY-MM-DD, optionally with\n"
          "                      THH:MM[:SS], local time unless ended by Z or +HH:MM\n"
          "  --result pass|fail  only the runs that passed, or failed\n"
          "  --csv               CSV with a header line instead (RFC 4180)\n";
      break;
  }
  // Each text ends with a single newline, so this one makes the blank line before the common
  // options.
  return text + "\n" + kCommonHelp;
}

}  // namespace fq::cli
