/*
 * Turns an argument list into one finished command: parses it, runs it, prints the outcome as text
 * or JSON, and yields the exit code. RunCli answers usage errors, help and history listings
 * itself; other commands go to RunJob, which builds a CliJob and lets RunCommand drive it. A
 * Report travels through these steps and gathers the status, the output facts and the values for a
 * history row. Printing comes before recording, so the result does not wait for the history store
 * or its server.
 */
#include "CliRun.h"

#include "AdapterInformation.h"
#include "CliArgs.h"
#include "CliJob.h"
#include "CliTexts.h"
#include "CodePage.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "HistoryText.h"
#include "Json.h"
#include "OffLineSettings.h"
#include "OptionChoices.h"
#include "PartContext.h"
#include "RecordFields.h"
#include "Texts.h"
#include "vq_process.h"

#include <chrono>
#include <ctime>
#include <exception>

namespace fq::cli {
namespace {

// The result of a command: its status and the facts it reports, kept both
// as text lines and as JSON members.
struct Report {
  Status status;
  JsonValue data = JsonValue::Object();
  std::vector<std::string> lines;
  // What the history keeps of a recorded run.
  history::HistoryRun run;

  // Text, Number and Flag each feed both outputs from one call, so a fact added through them
  // cannot appear in one form and be absent from the other. Nested data such as lists has to fill
  // `lines` and `data` by hand.
  void Text(const std::string& key, const std::string& value) {
    lines.push_back(key + ": " + value);
    data.Set(key, JsonValue::String(value));
  }
  void Number(const std::string& key, std::int64_t value) {
    lines.push_back(key + ": " + std::to_string(value));
    data.Set(key, JsonValue::Number(value));
  }
  void Flag(const std::string& key, bool value) {
    lines.push_back(key + ": " + (value ? "yes" : "no"));
    data.Set(key, JsonValue::Bool(value));
  }
};

// Line breaks inside a value would let it pose as a line of its own.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r')
      c = ' ';
  }
  return text;
}

// The JSON form puts the three status members first and then copies in the command's data. The
// text form ends with the OK or FAILED line, so a reader finds the verdict last.
void Emit(const Report& report, bool json, std::FILE* out) {
  if (json) {
    JsonValue object = JsonValue::Object();
    object.Set("ok", JsonValue::Bool(report.status.ok()));
    object.Set("exitCode", JsonValue::Number(report.status.exitCode));
    object.Set("message", JsonValue::String(report.status.message));
    for (const auto& [key, value] : report.data.members())
      object.Set(key, value);
    std::fprintf(out, "%s\n", object.Serialize().c_str());
  } else {
    // Line breaks are removed here, at print time, so the stored lines and the JSON values keep
    // the original text.
    for (const std::string& line : report.lines)
      std::fprintf(out, "%s\n", OneLine(line).c_str());
    std::fprintf(out, "%s %s\n",
                 report.status.ok() ? "OK:" : "FAILED:", OneLine(report.status.message).c_str());
  }
  std::fflush(out);
}

// The mask keeps the low byte, so 0x1FF prints as "FF" and the result has two digits for any
// input.
std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

// The cast drops anything above 16 bits before formatting: 0x12345 is formatted as 0x2345.
std::string Hex4(unsigned value) {
  return buffer::FormatChecksum(static_cast<std::uint16_t>(value));
}

// Record fields hold text in the ANSI code page. It passes through UTF-16 on its way to UTF-8, the
// encoding the name comparisons and JSON strings below work with.
std::string Utf8Name(const char* field, std::size_t size) {
  return platform::Utf16ToUtf8(platform::AnsiToWide(platform::ReadField(field, size)));
}

// Builds each part twice in step, as indented text lines and as a JSON entry. A field added to one
// form needs its counterpart in the other, since the Report helpers are not used here.
void PartsReport(const CliJob& job, Report& report) {
  JsonValue list = JsonValue::Array();
  for (const fq::parts::ListedPart& listed : job.Parts()) {
    const PartRecord& part = *listed.record;
    JsonValue entry = JsonValue::Object();
    entry.Set("name", JsonValue::String(listed.name));
    entry.Set("type", JsonValue::String(listed.type));
    entry.Set("series", JsonValue::String(listed.series));
    entry.Set("flashSize", JsonValue::Number(part.flashSize));
    entry.Set("defaultFill", JsonValue::String(Hex2(part.defaultFill)));
    report.lines.push_back("part: " + listed.name);
    report.lines.push_back("  type: " + listed.type);
    report.lines.push_back("  series: " + listed.series);
    report.lines.push_back("  flashSize: " + std::to_string(part.flashSize));
    report.lines.push_back("  defaultFill: " + Hex2(part.defaultFill));
    // Which of the part-dependent commands the part takes.
    const bool customerString = part.customerStringSupport == 1;
    const bool chipChecksum = fq::parts::ChipChecksumSupported(part);
    entry.Set("customerString", JsonValue::Bool(customerString));
    entry.Set("chipChecksum", JsonValue::Bool(chipChecksum));
    report.lines.push_back(std::string("  customerString: ") + (customerString ? "yes" : "no"));
    report.lines.push_back(std::string("  chipChecksum: ") + (chipChecksum ? "yes" : "no"));
    JsonValue options = JsonValue::Array();
    for (const OptionEntry& option : part.options) {
      // The option array ends at the first entry with -1, while other values than 1 mark a slot to
      // skip. With present values 1, 0, 1, -1, 1 the first and third entries are listed and the
      // last is never reached.
      if (option.present == -1)
        break;
      if (option.present != 1)
        continue;
      const std::string name = Utf8Name(option.name, sizeof option.name);
      std::vector<std::string> choices;
      // The plain number is the fallback: it stays when no choice of a list carries the default
      // value, and it is what a switch shows.
      std::string defaultText = std::to_string(option.defaultValue);
      if (option.kind == OPTION_LIST) {
        // `choices` is a block handle, not a pointer, and zero means there is none. Both a zero
        // handle and a null address end up as empty text for ParseChoices.
        const char* text = option.choices != 0
                               ? static_cast<const char*>(vqBlockAddress(option.choices))
                               : nullptr;
        // The numbers of these two memory options are read as hexadecimal whatever their spelling,
        // so the comparison with defaultValue below depends on picking the right base.
        const int base = name == "ISP-memory" || name == "IAP-memory" ? fq::parts::kHexBase
                                                                      : fq::parts::kAutomaticBase;
        for (const fq::parts::OptionChoice& choice :
             fq::parts::ParseChoices(text != nullptr ? text : "", base)) {
          choices.push_back(choice.text);
          // The loop goes on after a match because it also collects the choices; if two choices
          // share the default value, the later text is shown.
          if (choice.value == option.defaultValue)
            defaultText = choice.text;
        }
      } else {
        choices = {"0", "1"};
      }
      JsonValue item = JsonValue::Object();
      item.Set("name", JsonValue::String(name));
      item.Set("kind", JsonValue::String(option.kind == OPTION_LIST ? "list" : "switch"));
      item.Set("default", JsonValue::String(defaultText));
      JsonValue choiceList = JsonValue::Array();
      std::string joined;
      for (const std::string& choice : choices) {
        choiceList.Append(JsonValue::String(choice));
        // The separator goes in only once something has been joined, so a switch gives "0|1" with
        // no leading bar.
        joined += (joined.empty() ? "" : "|") + choice;
      }
      item.Set("choices", std::move(choiceList));
      options.Append(std::move(item));
      report.lines.push_back("  option " + name + ": " + joined + " (default " + defaultText + ")");
    }
    entry.Set("options", std::move(options));
    list.Append(std::move(entry));
  }
  report.data.Set("parts", std::move(list));
  report.status = {kExitOk, CliText(kTextPartsListed, {std::to_string(job.Parts().size())})};
}

// Adds the options but leaves the status alone, so callers can combine it with other reports
// before or after setting their own result.
void OptionsReport(const CliJob& job, Report& report) {
  JsonValue options = JsonValue::Object();
  for (const OptionState& option : job.Options()) {
    options.Set(option.name, JsonValue::String(option.value));
    report.lines.push_back("option " + option.name + ": " + option.value);
  }
  report.data.Set("options", std::move(options));
}

// The part line is left out when no part is selected; the other facts are reported even for an
// empty buffer.
void BufferReport(const CliJob& job, Report& report) {
  if (job.part() != nullptr)
    report.Text("part", fq::parts::PartDisplayName(*job.part()));
  report.Number("size", static_cast<std::int64_t>(job.buffer().size()));
  report.Text("bufferChecksum", Hex4(job.BufferChecksum()));
  report.Text("chipChecksum", Hex4(job.ChipChecksum()));
  report.Text("fillByte", Hex2(job.ctx().fillByte));
  report.Flag("fillUnused", job.ctx().fillUnused != 0);
}

// Part, options and code as the arguments or the project describe them.
Status PrepareJob(CliJob& job, const CliArgs& args) {
  // Options are applied after the project is loaded, so those on the command line act on top of
  // the project's own settings.
  if (args.project) {
    if (Status status = job.LoadProject(*args.project); !status.ok())
      return status;
    return job.ApplyOptions(args.options);
  }
  // The order matters: options are applied to the part just selected, and the image is composed
  // with those options in place. The first failure ends the sequence and is returned unchanged.
  if (Status status = job.SelectPart(args.part); !status.ok())
    return status;
  if (Status status = job.ApplyOptions(args.options); !status.ok())
    return status;
  return job.ComposeImage(args);
}

// Needs a project already loaded into the job, since it reads the target context as it stands. The
// serial fields come from OffLineValuesFrom, which derives them from that context.
void ProjectReport(const CliJob& job, Report& report) {
  const TargetContext& ctx = job.ctx();
  BufferReport(job, report);
  report.Text("codeFileName", adapter::ReadRecordField(ctx.codeFileName));
  report.Text("ispFileName", adapter::ReadRecordField(ctx.ispFileName));
  OptionsReport(job, report);
  const project::OffLineValues offLine = project::OffLineValuesFrom(ctx);
  report.Number("maxCounter", ctx.maxCounter);
  report.Flag("serialEnabled", offLine.serialEnabled);
  report.Flag("autoIncrement", offLine.autoIncrement);
  report.Text("serialString", offLine.serialString);
  report.Text("serialNumber", offLine.serialNumber);
  report.Text("serialAddress", offLine.startAddress);
  report.Text("customerString", adapter::ReadRecordBytes(ctx.customerString, 0));
}

void RunCommand(CliJob& job, const CliArgs& args, Report& report) {
  // The catalogue comes first because the part list below is read from the job, and later steps
  // look up parts by name.
  job.LoadCatalogue();
  if (args.command == Command::Parts) {
    PartsReport(job, report);
    return;
  }
  // Showing a project bypasses PrepareJob, so no options are applied and the report describes the
  // project as loaded. `args.project` is dereferenced untested and must be set for this command.
  if (args.command == Command::ShowProject) {
    report.status = job.LoadProject(*args.project);
    if (!report.status.ok())
      return;
    report.Text("project", *args.project);
    ProjectReport(job, report);
    report.status = {kExitOk, CliText(kTextProjectLoaded)};
    return;
  }

  // The commands below start from a prepared job. When preparation fails, its status becomes the
  // result and the command itself is not attempted.
  report.status = PrepareJob(job, args);
  if (!report.status.ok())
    return;
  // The buffer can be empty here when no image was given; reading a checksum then has nothing to
  // compare with.
  const bool hasCode = !job.buffer().empty();
  switch (args.command) {
    case Command::Image:
      BufferReport(job, report);
      OptionsReport(job, report);
      report.status = {kExitOk, CliText(kTextImageComposed)};
      // Success is set first, since composing without an output path is a complete command. With a
      // path, the write decides: a failure replaces the status and leaves out the "output" line,
      // while a success gets the composed message back.
      if (args.output) {
        report.status = job.WriteBuffer(*args.output);
        if (report.status.ok()) {
          report.Text("output", *args.output);
          report.status.message = CliText(kTextImageComposed);
        }
      }
      return;
    case Command::Program:
      // The facts are gathered before programming, so they are still printed when the operation
      // returns a failure.
      BufferReport(job, report);
      report.status = job.Program();
      return;
    case Command::CheckId:
      // PrepareJob has returned success, and this line relies on it having selected a part; a null
      // part would be dereferenced.
      report.Text("part", fq::parts::PartDisplayName(*job.part()));
      report.status = job.CheckId();
      return;
    case Command::ReadChecksum: {
      report.Text("part", fq::parts::PartDisplayName(*job.part()));
      std::uint16_t value = 0;
      report.status = job.ReadChecksum(value);
      if (!report.status.ok())
        return;
      report.Text("targetChecksum", Hex4(value));
      // Stored now so that GatherRun finds the field filled and keeps the chip's own value instead
      // of the one computed from the buffer.
      report.run.chipChecksum = Hex4(value);
      if (hasCode) {
        report.Text("chipChecksum", Hex4(job.ChipChecksum()));
        // A read that succeeded can still fail the command. If the chip gives 0x1A2B and the
        // buffer yields 0x1A2C, both are printed, "match" is "no" and the exit code is
        // kExitAdapter.
        const bool match = value == job.ChipChecksum();
        report.Flag("match", match);
        if (!match) {
          // The library call itself succeeded, so the mismatch has to be noted here; ResultCode
          // gives this value precedence over the library's result.
          report.run.resultCode = VANTIC_E_CHECKSUM;
          // The error table is keyed by the low 16 bits of the code, hence the mask. Without a
          // matching row the message stays empty.
          const texts::TextTable* row =
              texts::FindByKey(texts::LibraryErrorTexts, VANTIC_E_CHECKSUM & 0xFFFF);
          report.status = {kExitAdapter, row != nullptr ? texts::TextFor(*row) : ""};
        }
      }
      return;
    }
    case Command::OffLine: {
      BufferReport(job, report);
      report.status = job.OffLine(args);
      // Read after OffLine has run, so the report shows the values as they stand in the context
      // once the job has been handled.
      const project::OffLineValues offLine = project::OffLineValuesFrom(job.ctx());
      report.Number("maxCounter", job.ctx().maxCounter);
      report.Flag("serialEnabled", offLine.serialEnabled);
      if (offLine.serialEnabled) {
        report.Flag("autoIncrement", offLine.autoIncrement);
        report.Text("serialString", offLine.serialString);
        report.Text("serialNumber", offLine.serialNumber);
        report.Text("serialAddress", offLine.startAddress);
      }
      return;
    }
    case Command::SaveProject:
      BufferReport(job, report);
      OptionsReport(job, report);
      // `args.output` is dereferenced untested, so the argument must be present for this command.
      report.status = job.SaveProject(*args.output, args.customerString);
      if (report.status.ok())
        report.Text("project", *args.output);
      return;
    // Reached by a command that has no case here, so a newly added Command shows up as an internal
    // error with its name instead of silently succeeding.
    default:
      report.status = {kExitInternal, CliText(kTextInternalError, {args.commandName})};
      return;
  }
}

// Depends on the arguments alone. RunJob asks it before gathering and RunCli before writing, and
// both must get the same answer.
bool Recorded(const CliArgs& args) {
  const bool recordedCommand =
      args.command == Command::Program || args.command == Command::CheckId ||
      args.command == Command::ReadChecksum || args.command == Command::OffLine;
  return recordedCommand && !args.noHistory;
}

// The library's own result where it answered; a failure before the library
// was asked keeps the command line's exit code.
std::int64_t ResultCode(const CliArgs& args, const Report& report) {
  // A nonzero code set during the command wins, as with a checksum mismatch found after a
  // successful read.
  if (report.run.resultCode != 0)
    return report.run.resultCode;
  const AdapterResults& results = LastAdapterResults();
  std::optional<std::int32_t> result;
  switch (args.command) {
    case Command::Program:
      result = results.updateTarget.Get();
      break;
    case Command::CheckId:
      result = results.checkDeviceId.Get();
      // Two results exist for this command: whether the call worked and what the check answered.
      // The answer counts only when the call returned VANTIC_OK; an unset result fails this
      // comparison and stays unset.
      if (result == VANTIC_OK)
        result = results.checkIdAnswer.Get();
      break;
    case Command::ReadChecksum:
      result = results.readChecksum.Get();
      break;
    case Command::OffLine:
      result = results.offLineMode.Get();
      break;
    default:
      break;
  }
  // A library result of zero is believed only if the command also succeeded. If the library
  // returned 0 but the report failed, the exit code is stored, so a failed run is not recorded
  // with a success code.
  if (result && (*result != 0 || report.status.ok()))
    return *result;
  return report.status.exitCode;
}

// Runs after the command, because the verdict, message and result code are taken from the finished
// report.
void GatherRun(const CliJob& job, const CliArgs& args, Report& report) {
  history::HistoryRun& run = report.run;
  run.command = args.commandName;
  if (job.part() != nullptr)
    run.part = fq::parts::PartDisplayName(*job.part());
  if (args.project) {
    run.fileName = *args.project;
  } else {
    // Several image paths are joined in command-line order, for example "a.bin;b.bin".
    for (const ImageFileArg& file : args.files)
      run.fileName += (run.fileName.empty() ? "" : ";") + file.path;
  }
  // An empty buffer leaves the checksum fields without computed values, so no row shows a checksum
  // of nothing.
  if (!job.buffer().empty()) {
    run.bufferChecksum = Hex4(job.BufferChecksum());
    if (run.chipChecksum.empty())
      run.chipChecksum = Hex4(job.ChipChecksum());
  }
  run.passed = report.status.ok();
  run.resultCode = ResultCode(args, report);
  run.resultText = report.status.message;
}

// Writes the run's row and sends what waits for the shared server; a
// failure of either is only reported, never the run's result.
void RecordRun(const CliArgs& args, history::HistoryRun run, std::FILE* err, unsigned major,
               unsigned minor) {
  // A URL on the command line replaces the stored one for this run; it is changed in the local
  // copy of the settings.
  history::HistorySettings settings = history::ReadHistorySettings(history::HistorySettingsPath());
  if (args.historyUrl)
    settings.url = *args.historyUrl;
  const history::HistoryRecorder recorder(history::DefaultHistoryPath(), settings);
  if (!recorder.Enabled())
    return;
  history::StampRun(run, std::to_string(major) + "." + std::to_string(minor));
  // Adapter information is requested only when the result code shows that an adapter answered;
  // otherwise the field is left as it is.
  if (adapter::AdapterAnswered(run.resultCode))
    run.backend = adapter::AdapterInformationText().value_or("");
  // The row is stored before anything is sent. If storing fails, sending is skipped and only that
  // error is printed.
  if (const std::optional<std::string> error = recorder.Record(run)) {
    std::fprintf(err, "%s\n", CliText(kTextHistoryNotRecorded, {*error}).c_str());
    std::fflush(err);
    return;
  }
  const history::SendOutcome sent = recorder.SendWaiting();
  if (sent.error) {
    std::fprintf(err, "%s\n",
                 CliText(kTextHistoryWaiting, {std::to_string(sent.waiting), *sent.error}).c_str());
    std::fflush(err);
  }
}

// Reads the stored runs without creating a job, so neither the part catalogue nor an adapter is
// involved.
void ListHistory(const CliArgs& args, std::FILE* out, Report& report) {
  history::HistoryFilter filter;
  filter.since = args.since;
  filter.passed = args.passed;
  const std::string path = history::DefaultHistoryPath();
  std::string error;
  std::optional<std::vector<history::HistoryRun>> runs;
  if (std::unique_ptr<history::HistoryStore> store = history::HistoryStore::Open(path, error))
    runs = store->Query(filter, error);
  // `runs` is unset both when the store cannot be opened and when the query fails, with `error`
  // filled by whichever failed. A present but empty list is a success and reports 0 runs.
  if (!runs) {
    report.status = {kExitInput, error};
    return;
  }
  // The table goes straight to the output and the status is left untouched. RunCli then skips
  // Emit, so no status line follows the rows and breaks the CSV.
  if (args.csv) {
    std::fputs(history::CsvTable(*runs).c_str(), out);
    std::fflush(out);
    return;
  }
  JsonValue list = JsonValue::Array();
  for (const history::HistoryRun& run : *runs) {
    report.lines.push_back(history::PlainLine(run));
    JsonValue entry = JsonValue::Object();
    entry.Set("id", JsonValue::String(run.id));
    entry.Set("time", JsonValue::String(history::FormatTime(run.timeUtc, run.utcOffset)));
    entry.Set("station", JsonValue::String(run.station));
    entry.Set("command", JsonValue::String(run.command));
    entry.Set("part", JsonValue::String(run.part));
    entry.Set("file", JsonValue::String(run.fileName));
    entry.Set("bufferChecksum", JsonValue::String(run.bufferChecksum));
    entry.Set("chipChecksum", JsonValue::String(run.chipChecksum));
    entry.Set("passed", JsonValue::Bool(run.passed));
    entry.Set("resultCode", JsonValue::Number(run.resultCode));
    entry.Set("resultText", JsonValue::String(run.resultText));
    entry.Set("durationMs", JsonValue::Number(run.durationMs));
    entry.Set("backend", JsonValue::String(run.backend));
    entry.Set("version", JsonValue::String(run.version));
    list.Append(std::move(entry));
  }
  report.data.Set("runs", std::move(list));
  report.status = {kExitOk, CliText(kTextHistoryListed, {std::to_string(runs->size())})};
}

// The report of one command. A failure that escapes the job replaces
// whatever the command had gathered, so a half-filled report is never shown
// as that command's result.
Report RunJob(const CliArgs& args, std::FILE* err, bool errIsTerminal, unsigned major,
              unsigned minor) {
  try {
    // The override must be in place before adapter::Target() is evaluated for the job, and being
    // declared first it also outlives the job.
    std::optional<adapter::AdapterOverride> adapterChoice;
    if (args.adapter)
      adapterChoice.emplace(*args.adapter);
    Report report;
    // Declared before the job, which holds its address and a callback that refers to it; locals
    // are destroyed in reverse order, so the job goes first.
    ConsoleProgress progress(err, errIsTerminal);
    CliJob job(
        adapter::Target(),
        [err, &progress](const std::string& line) {
          // A bar drawn in place ends before the message takes its own line.
          progress.Finish();
          std::fprintf(err, "%s\n", line.c_str());
          std::fflush(err);
        },
        &progress);
    job.SetAppVersion(major, minor);
    // A steady clock keeps the duration right when the system time is changed during a run. The
    // span covers RunCommand, including loading the catalogue and preparing the image.
    const auto started = std::chrono::steady_clock::now();
    RunCommand(job, args, report);
    report.run.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
    if (Recorded(args))
      GatherRun(job, args, report);
    return report;
  } catch (const std::exception& failure) {
    Report failed;
    // The run fields are filled here too, because RunCli records a recordable command even when it
    // ended in an exception and GatherRun was passed over.
    failed.status = {kExitInternal, CliText(kTextInternalError, {failure.what()})};
    failed.run.command = args.commandName;
    failed.run.resultCode = kExitInternal;
    failed.run.resultText = failed.status.message;
    return failed;
  }
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
           bool errIsTerminal, unsigned major, unsigned minor) {
  // The language is set before parsing, so that parse errors also come out in English.
  texts::SetLanguageIndex(texts::kEnglish);
  const ParsedArgs parsed = ParseArgs(arguments);
  const CliArgs& args = parsed.args;
  // The error goes to `err` for a person and through Emit to `out`, so a script reading JSON gets
  // an object for a usage error as well.
  if (parsed.error) {
    Report report;
    report.status = {kExitUsage, parsed.error->message};
    std::fprintf(err, "%s\n", parsed.error->message.c_str());
    std::fprintf(err, "%s\n", "See \"flashquill-cli --help\".");
    Emit(report, args.json, out);
    return report.status.exitCode;
  }
  // Tested before the missing-command check, so asking for help without a command is a success
  // rather than a usage error.
  if (args.help) {
    std::fputs(CommandHelp(args.command).c_str(), out);
    return kExitOk;
  }
  if (args.command == Command::None) {
    std::fputs(ProgramHelp().c_str(), err);
    Report report;
    report.status = {kExitUsage, CliText(kTextRequired, {"COMMAND"})};
    Emit(report, args.json, out);
    return report.status.exitCode;
  }

  if (args.command == Command::History) {
    Report report;
    ListHistory(args, out, report);
    // A failed CSV listing has written no table, so its error is still emitted in the usual form.
    if (!args.csv || !report.status.ok())
      Emit(report, args.json, out);
    return report.status.exitCode;
  }

  const Report report = RunJob(args, err, errIsTerminal, major, minor);
  Emit(report, args.json, out);
  if (Recorded(args))
    RecordRun(args, report.run, err, major, minor);
  return report.status.exitCode;
}

}  // namespace fq::cli
