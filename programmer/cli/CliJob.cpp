/*
 * Runs one command-line job by driving the window's Job and answering, as its host, whatever the
 * Job asks meanwhile. A step typically stores its answers in members, clears the matching slot of
 * LastAdapterResults, calls the Job, and then turns the recorded code, the messages shown and the
 * flags set by callbacks into a Status. The catalogue has to be loaded before a part can be
 * selected, and the options and the code have to be in place before a step that uses them. The
 * part, the context and the buffer carry over from step to step.
 */
#include "CliJob.h"

#include "AsciiText.h"
#include "CliTexts.h"
#include "HexEntry.h"
#include "OffLineSettings.h"
#include "PartContext.h"
#include "Paths.h"
#include "ReplaceFile.h"
#include "ResultMessages.h"
#include "SystemError.h"
#include "Texts.h"

#include <cstdio>
#include <cstdlib>

namespace fq::cli {
namespace {

using platform::EqualsIgnoringAsciiCase;

// The separator depends on the text so far, not on the position, so empty items at the front leave
// no stray separator: {"", "A"} gives "A".
std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty())
      text += separator;
    text += item;
  }
  return text;
}

// An unknown word gives no value instead of "off", so that ApplyOption can refuse a typing error.
// Case does not matter: "ON" is true.
std::optional<bool> SwitchValue(const std::string& value) {
  for (const char* on : {"1", "on", "yes", "true"}) {
    if (EqualsIgnoringAsciiCase(value, on))
      return true;
  }
  for (const char* off : {"0", "off", "no", "false"}) {
    if (EqualsIgnoringAsciiCase(value, off))
      return false;
  }
  return std::nullopt;
}

std::string StatusText(std::int32_t key) {
  const texts::TextTable* row = texts::FindByKey(texts::StatusMessages, key);
  return row != nullptr ? texts::TextFor(*row) : std::string();
}

// The window's text for a library result, or the command line's own when
// the window would show none.
std::string ResultText(std::int32_t code, const std::string& partName) {
  if (const auto message = job::ResultMessage(code, partName, ""))
    return message->text;
  char hex[16];
  // The cast makes a negative code print as its 32-bit pattern, so -1 becomes FFFFFFFF. Eight
  // digits and the terminating zero fit the array.
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(code));
  return CliText(kTextLibraryResult, {hex});
}

}  // namespace

// Members are built in the order of their declaration, so the recorder, the buffer, the choosers
// and the path strings exist before job_ receives *this. outputLines_ and the flags are declared
// after job_, so the Job's constructor must not call back into functions that use them.
CliJob::CliJob(adapter::TargetState& state, std::function<void(const std::string&)> echo,
               ConsoleProgress* progress)
    : state_(state),
      installedMessages_(&messages_),
      progress_(progress),
      job_(state, *this,
           job::JobPaths{loadFilePath_, saveBufferPath_, lastFilterIndex_, insertIspPath_,
                         saveVqpPath_}) {
  messages_.echo_ = std::move(echo);
  // The results live outside this object, so codes left by an earlier job have to be cleared
  // before this one reads any.
  LastAdapterResults().Reset();
}

CliJob::~CliJob() = default;

void CliJob::SetAppVersion(unsigned major, unsigned minor) {
  job_.SetAppVersion(major, minor);
}

// Turns "Size:      1234\r\n" into "Size: 1234". Only the first colon counts, and a line with
// nothing but spaces after it stays as it is. The kept lines also serve ComposeImage as a fallback
// message.
void CliJob::WriteOutput(const std::string& line) {
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  // The line is padded to a fixed width; the padding carries nothing.
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    const std::size_t first = text.find_first_not_of(' ', colon + 1);
    if (first != std::string::npos)
      text = text.substr(0, colon + 1) + " " + text.substr(first);
  }
  outputLines_.push_back(text);
  if (messages_.echo_)
    messages_.echo_(text);
}

std::uint32_t CliJob::ProgressWindow() const {
  return progress_ != nullptr ? progress_->handle() : 0;
}

// Blocks the caller but keeps handling the worker's messages meanwhile. WorkerEnded wakes the
// dispatcher, so that the wait can notice the end even when no other message comes.
void CliJob::WaitForWorker(const adapter::AdapterWorker& worker) {
  dispatcher_.PumpUntil([&worker] { return worker.Finished(); });
}

void CliJob::LoadCatalogue() {
  // As at the window's start: the cascade runs down to a selected part,
  // which a project load then switches from.
  job_.Start();
  // SelectPart checks names against this list, so before this call it refuses every name.
  parts_ = job_.ListedParts();
}

// The name must match exactly, including case, unlike option names. All names are collected first
// so that the refusal can list them.
Status CliJob::SelectPart(const std::string& name) {
  std::vector<std::string> names;
  bool listed = false;
  for (const fq::parts::ListedPart& part : parts_) {
    names.push_back(part.name);
    listed = listed || part.name == name;
  }
  if (!listed)
    return {kExitUsage, CliText(kTextUnknownPart, {name, Join(names, ", ")})};
  // The name is known to be listed here, so a refusal by the Job is an internal failure and not a
  // usage error.
  if (!job_.SelectPartNamed(name))
    return {kExitInternal, CliText(kTextNoPart)};
  return {};
}

// Each pair is checked against the panel as it stands after the pairs before it, so the order
// matters. The first failure stops the loop, and the options already applied stay set.
Status CliJob::ApplyOptions(const std::vector<std::pair<std::string, std::string>>& options) {
  for (const auto& [name, value] : options) {
    if (Status status = ApplyOption(name, value); !status.ok())
      return status;
  }
  return {};
}

// Looks through the lists first and then the check boxes, so a list wins if both have the same
// caption. Only enabled entries count, and their captions are gathered for the message about an
// unknown name.
Status CliJob::ApplyOption(const std::string& name, const std::string& value) {
  std::vector<std::string> names;
  for (int i = 0; i < fq::parts::kOptionListCount; ++i) {
    const fq::parts::OptionListSlot& slot = job_.Options().List(i);
    if (slot.optionKey == 0 || !slot.list.Enabled())
      continue;
    names.push_back(slot.caption);
    if (!EqualsIgnoringAsciiCase(slot.caption, name))
      continue;
    std::vector<std::string> choices;
    for (int position = 0; position < slot.list.Size(); ++position) {
      const std::string& text = slot.list.Items()[static_cast<std::size_t>(position)].text;
      if (EqualsIgnoringAsciiCase(text, value)) {
        job_.ChooseOption(i, position);
        return {};
      }
      choices.push_back(text);
    }
    // The name matched but none of the choices did, so the search ends here with this list's
    // choices and does not go on to other options.
    return {kExitUsage, CliText(kTextBadOptionValue, {value, slot.caption, Join(choices, ", ")})};
  }
  for (int i = 0; i < fq::parts::kOptionCheckCount; ++i) {
    const fq::parts::OptionCheckSlot& box = job_.Options().Check(i);
    if (!box.enabled)
      continue;
    names.push_back(box.caption);
    if (!EqualsIgnoringAsciiCase(box.caption, name))
      continue;
    const std::optional<bool> on = SwitchValue(value);
    if (!on)
      return {kExitUsage, CliText(kTextBadOptionValue, {value, box.caption, "0, 1"})};
    job_.ClickOption(i, *on);
    return {};
  }
  const std::string partName = part() != nullptr ? fq::parts::PartDisplayName(*part()) : "";
  return {kExitUsage, CliText(kTextUnknownOption, {partName, name, Join(names, ", ")})};
}

// Searches backwards for the newest message with text that was shown since the step began. With
// firstMessage 2 and four messages it looks at index 3, then 2; older ones belong to earlier
// steps. Counting from size() down and reading i - 1 keeps the unsigned index from wrapping below
// zero.
Status CliJob::Failure(int exitCode, std::size_t firstMessage, std::string fallback) const {
  for (std::size_t i = messages_.shown_.size(); i > firstMessage; --i) {
    const ConsoleMessages::Shown& shown = messages_.shown_[i - 1];
    if (!shown.text.empty()) {
      std::string text = shown.text;
      // Status messages are reported as one line, so line breaks inside a message box text become
      // spaces.
      for (char& c : text) {
        if (c == '\n' || c == '\r')
          c = ' ';
      }
      return {exitCode, text};
    }
  }
  return {exitCode, std::move(fallback)};
}

// Loads the files in the order given and inserts the ISP code last, into the finished buffer. The
// choosers have to be filled before each call because the Job asks them while it runs. The first
// failure ends the step, and what was loaded before it stays in the buffer.
Status CliJob::ComposeImage(const CliArgs& args) {
  const std::string partName = part() != nullptr ? fq::parts::PartDisplayName(*part()) : "";
  const FillRequest fill{args.fillUnused, args.fill};
  for (std::size_t i = 0; i < args.files.size(); ++i) {
    const ImageFileArg& file = args.files[i];
    const std::string extension = buffer::UpperExtension(file.path);
    if (extension == "VQP")
      return {kExitUsage, CliText(kTextProjectAsFile, {file.path})};
    areaChooser_.at_ = file.at;
    areaChooser_.keep_ = args.keep;
    areaChooser_.partName_ = partName;
    // The fill choices belong to the buffer a fresh load starts.
    areaChooser_.fill_ = i == 0 ? std::optional<FillRequest>(fill) : std::nullopt;
    const std::size_t mark = messages_.shown_.size();
    // Cleared for each file, so that the last line used as fallback below comes from this file and
    // not from the one before.
    outputLines_.clear();
    if (job_.LoadImageFile(file.path, extension == "HEX") != 0) {
      // A refusal by the chooser means that the arguments do not fit, which is a usage error;
      // other load failures are blamed on the file.
      if (!areaChooser_.refusal_.empty())
        return {kExitUsage, areaChooser_.refusal_};
      return Failure(kExitInput, mark, outputLines_.empty() ? file.path : outputLines_.back());
    }
  }
  if (!args.isp)
    return {};
  if (!job_.InsertIspEnabled())
    return {kExitUsage, CliText(kTextNoIspMemory, {partName})};
  // Only the exact word "default" selects the part's own code; any other text is taken as a path.
  // A file of that name can be given as "./default".
  ispChooser_.userDefined_ = *args.isp != "default";
  ispChooser_.path_ = *args.isp;
  ispChooser_.fill_ = fill;
  const std::size_t mark = messages_.shown_.size();
  // After this reset, an empty slot means that no library result was recorded for the insert, so
  // the failure below counts as an input error. A recorded code other than VANTIC_OK makes it an
  // adapter error.
  LastAdapterResults().ispCode.Reset();
  if (job_.InsertIsp() == isp::IspInsertOutcome::Inserted)
    return {};
  const std::optional<std::int32_t> library = LastAdapterResults().ispCode.Get();
  return Failure(library && *library != VANTIC_OK ? kExitAdapter : kExitInput, mark,
                 CliText(kTextIspNotInserted));
}

// ShowFacts sets factsShown_ during the load, and that is how this step learns that the load got
// as far as showing the buffer.
Status CliJob::LoadProject(const std::string& path) {
  const std::size_t mark = messages_.shown_.size();
  factsShown_ = false;
  LastAdapterResults().loadVqp.Reset();
  job_.LoadProject(path);
  if (!factsShown_)
    return Failure(kExitInput, mark, CliText(kTextProjectNotLoaded));
  // The second stage's result is not looked at by the load itself; a job
  // from a half-read project must not reach the chip.
  const std::optional<std::int32_t> stage1 = LastAdapterResults().loadVqp.Get();
  if (stage1 && *stage1 != VANTIC_OK) {
    const std::string partName = part() != nullptr ? fq::parts::PartDisplayName(*part()) : "";
    // VANTIC_NO_MESSAGE has no text worth showing, so the general message stands in for it.
    return {kExitInput, *stage1 == VANTIC_NO_MESSAGE ? CliText(kTextProjectNotLoaded)
                                                     : ResultText(*stage1, partName)};
  }
  return {};
}

Status CliJob::WriteBuffer(const std::string& path) const {
  if (const int error = platform::ReplaceFile(path, buffer_.BufferBytes()); error != 0)
    return {kExitInput, CliText(kTextWriteFailed, {path, platform::SystemErrorText(error)})};
  return {};
}

// Stops saving, programming and off-line storing before the Job is called when there is nothing in
// the buffer.
Status CliJob::NeedCode() const {
  if (buffer_.BufferBytes().empty())
    return {kExitInput, StatusText(texts::kMsgCodeBufferEmpty)};
  return {};
}

// The checks come before any state changes, so a refused request leaves the job as it was. A
// customer string for a part without support is refused, not silently dropped.
Status CliJob::SaveProject(const std::string& path,
                           const std::optional<std::string>& customerString) {
  const PartRecord* selected = part();
  if (selected == nullptr)
    return {kExitInternal, CliText(kTextNoPart)};
  const std::string partName = fq::parts::PartDisplayName(*selected);
  if (!fq::parts::SaveVqpAllowed(selected->partId))
    return {kExitUsage, CliText(kTextSaveNotAllowed, {partName})};
  if (customerString && selected->customerStringSupport != 1)
    return {kExitUsage, CliText(kTextNoCustomerString, {partName})};
  if (Status status = NeedCode(); !status.ok())
    return status;

  // AskCustomerString hands this to the Job. Without an argument it is an empty string and not an
  // unset value, so the question still counts as answered.
  customerString_ = customerString.value_or(std::string());
  messages_.savePath_ = path;
  projectSaved_ = false;
  LastAdapterResults().saveVqp.Reset();
  const std::size_t mark = messages_.shown_.size();
  job_.SaveVqp();
  messages_.savePath_.reset();
  // AskRequestFormFields sets the flag, which makes it the sign of success; the recorded result is
  // only used to explain a failure.
  if (projectSaved_)
    return {kExitOk, CliText(kTextProjectSaved)};
  const std::optional<std::int32_t> result = LastAdapterResults().saveVqp.Get();
  // Library errors with a text count as adapter errors (4); everything else, including no result
  // at all, counts as an input error (3).
  const bool libraryError =
      result && adapter::IsLibraryError(*result) && *result != VANTIC_NO_MESSAGE;
  return Failure(libraryError ? kExitAdapter : kExitInput, mark,
                 result ? ResultText(*result, partName) : CliText(kTextProjectNotLoaded));
}

Status CliJob::Program() {
  if (Status status = NeedCode(); !status.ok())
    return status;
  const std::size_t mark = messages_.shown_.size();
  LastAdapterResults().updateTarget.Reset();
  job_.UpdateTarget();
  // Runs before the result is looked at, so the progress display is closed on success and on
  // failure alike.
  if (progress_ != nullptr)
    progress_->Finish();
  const std::optional<std::int32_t> result = LastAdapterResults().updateTarget.Get();
  const std::string partName = part() != nullptr ? fq::parts::PartDisplayName(*part()) : "";
  // No recorded result means that the library call did not report back, which is neither the
  // user's nor the adapter's fault, hence exit code 1.
  if (!result)
    return Failure(kExitInternal, mark, CliText(kTextInternalError, {"UpdateTarget"}));
  if (*result == VANTIC_OK)
    return {kExitOk, ResultText(*result, partName)};
  return {kExitAdapter, ResultText(*result, partName)};
}

Status CliJob::CheckId() {
  const std::size_t mark = messages_.shown_.size();
  LastAdapterResults().checkDeviceId.Reset();
  job_.CheckId();
  const std::optional<std::int32_t> result = LastAdapterResults().checkDeviceId.Get();
  if (!result)
    return Failure(kExitInternal, mark, CliText(kTextInternalError, {"CheckDeviceID"}));
  const std::string partName = part() != nullptr ? fq::parts::PartDisplayName(*part()) : "";
  if (*result != VANTIC_OK)
    return {kExitAdapter, ResultText(*result, partName)};
  // The call itself can succeed while the chip is the wrong one, so the answer is judged
  // separately. A missing answer becomes -1 and fails, because only 0 passes.
  const std::int32_t answer = LastAdapterResults().checkIdAnswer.Get().value_or(-1);
  return {answer == 0 ? kExitOk : kExitAdapter, job::CheckIdMessage(answer, partName).text};
}

// The value is written only on success; after any failure the caller's variable is unchanged and
// must not be used.
Status CliJob::ReadChecksum(std::uint16_t& value) {
  const PartRecord* selected = part();
  if (selected == nullptr)
    return {kExitInternal, CliText(kTextNoPart)};
  const std::string partName = fq::parts::PartDisplayName(*selected);
  if (!fq::parts::ChipChecksumSupported(*selected))
    return {kExitUsage, CliText(kTextNoChipChecksum, {partName})};
  const std::size_t mark = messages_.shown_.size();
  LastAdapterResults().readChecksum.Reset();
  job_.ReadChipChecksum();
  const std::optional<std::int32_t> result = LastAdapterResults().readChecksum.Get();
  if (!result)
    return Failure(kExitInternal, mark, CliText(kTextInternalError, {"ReadChecksum"}));
  if (*result != VANTIC_OK)
    return {kExitAdapter, ResultText(*result, partName)};
  value = static_cast<std::uint16_t>(LastAdapterResults().checksumValue.Get().value_or(0));
  return {kExitOk, job::ChipChecksumMessage(value).text};
}

Status CliJob::OffLine(const CliArgs& args) {
  if (Status status = NeedCode(); !status.ok())
    return status;
  // EditOffLineSettings reads the arguments through this pointer while the Job runs. It is cleared
  // right after the call, so it does not outlive the caller's object.
  offLineArgs_ = &args;
  offLineRefusal_.clear();
  LastAdapterResults().offLineMode.Reset();
  const std::size_t mark = messages_.shown_.size();
  const project::OffLineRun run = job_.OffLineMode();
  offLineArgs_ = nullptr;
  if (progress_ != nullptr)
    progress_->Finish();
  // Looked at before the outcome of the run, so that a refused address is reported as a usage
  // error and not as an adapter that lacks off-line mode.
  if (!offLineRefusal_.empty())
    return {kExitUsage, offLineRefusal_};
  const std::string partName = part() != nullptr ? fq::parts::PartDisplayName(*part()) : "";
  if (run != project::OffLineRun::Ran)
    return {kExitAdapter, ResultText(VANTIC_E_OFFLINE_UNSUPPORTED, partName)};
  const std::optional<std::int32_t> result = LastAdapterResults().offLineMode.Get();
  if (!result)
    return Failure(kExitInternal, mark, CliText(kTextInternalError, {"OffLineMode"}));
  if (*result != VANTIC_OK)
    return {kExitAdapter, ResultText(*result, partName)};
  return {kExitOk, CliText(kTextOffLineStored)};
}

bool CliJob::EditOffLineSettings(TargetContext& ctx, std::uint32_t maxStart) {
  if (offLineArgs_ == nullptr)
    return false;
  const CliArgs& args = *offLineArgs_;
  // Starts from the values in the context, so settings that came with a project stay unless an
  // argument replaces them.
  project::OffLineValues values = project::OffLineValuesFrom(ctx);
  if (args.serialString || args.serialNumber || args.serialAddress || args.autoIncrement)
    values.serialEnabled = true;
  if (args.autoIncrement)
    values.autoIncrement = true;
  if (args.serialString)
    values.serialString = *args.serialString;
  if (args.serialNumber)
    values.serialNumber = widgets::FormatHexValue(*args.serialNumber);
  // With maxStart FFF0, FFF0 itself is accepted, FFF4 is too high, and FFEE is refused because it
  // leaves a remainder of 2. Returning here leaves the context unchanged, since the values are
  // stored only at the end.
  if (args.serialAddress) {
    // The dialog would clamp or round the address as it is typed; a script
    // gets told instead of having its number changed.
    if (*args.serialAddress > maxStart || *args.serialAddress % 4 != 0) {
      offLineRefusal_ = CliText(kTextSerialAddress, {widgets::FormatHexValue(maxStart)});
      return false;
    }
    values.startAddress = widgets::FormatHexValue(*args.serialAddress);
  }
  project::StoreOffLineValues(ctx, values, args.maxCounter.value_or(ctx.maxCounter));
  return true;
}

std::string CliJob::BufferChecksumText() const {
  return buffer::FormatChecksum(BufferChecksum());
}

// Falls back to the checksum in the context while the buffer has no facts to show. ChipChecksum
// works the same way.
std::uint16_t CliJob::BufferChecksum() const {
  return buffer_.facts() ? buffer_.facts()->sums.buffer16() : state_.ctx.codeChecksum;
}

std::uint16_t CliJob::ChipChecksum() const {
  return buffer_.facts() ? buffer_.facts()->sums.chip16() : state_.ctx.chipChecksum;
}

void CliJob::ShowFacts(const buffer::PageFacts& facts) {
  buffer_.ShowFacts(facts);
  factsShown_ = true;
}

std::optional<project::RequestFormFields> CliJob::AskRequestFormFields() {
  // Asked only after the library saved the project; a command line prints
  // no request form.
  projectSaved_ = true;
  return std::nullopt;
}

// Lists are reported even when disabled, as long as they have a key, while disabled check boxes
// are left out. ApplyOption is stricter and accepts enabled lists only.
std::vector<OptionState> CliJob::Options() const {
  std::vector<OptionState> states;
  for (int i = 0; i < fq::parts::kOptionListCount; ++i) {
    const fq::parts::OptionListSlot& slot = job_.Options().List(i);
    if (slot.optionKey == 0)
      continue;
    OptionState state;
    state.name = slot.caption;
    state.isList = true;
    for (const fq::parts::ChoiceItem& item : slot.list.Items())
      state.choices.push_back(item.text);
    // The selection can lie outside the list, for example when nothing is selected; the value then
    // stays empty.
    const int selected = slot.list.Selected();
    if (selected >= 0 && selected < slot.list.Size())
      state.value = slot.list.Items()[static_cast<std::size_t>(selected)].text;
    states.push_back(std::move(state));
  }
  for (int i = 0; i < fq::parts::kOptionCheckCount; ++i) {
    const fq::parts::OptionCheckSlot& box = job_.Options().Check(i);
    if (!box.enabled)
      continue;
    states.push_back({box.caption, false, box.checked ? "1" : "0", {"0", "1"}});
  }
  return states;
}

}  // namespace fq::cli
