/*
 * Carries the save, load and off-line commands from their first checks to the library call and the
 * messages that follow. All three work on the one target context in the shared state, so each
 * gives up when Busy is already set. Saving fills the record step by step before the library
 * writes it. Loading first probes the file on a copy and touches the live record only once the
 * part is found in the catalogue. Save and probe results go through one reporter, which separates
 * the library's table texts from platform errors.
 */
#include "ProjectCommands.h"

#include "Adapter.h"
#include "CodeCopy.h"
#include "LoadProject.h"
#include "MessageService.h"
#include "Paths.h"
#include "ProgramTree.h"
#include "RecordFields.h"
#include "SaveProject.h"
#include "SystemError.h"
#include "Texts.h"

#include <memory>
#include <utility>

namespace fq::project {

namespace {

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Library results that carry a message: anything but success and -1.
bool HasMessage(std::int32_t result) {
  return result != VANTIC_OK && result != VANTIC_NO_MESSAGE;
}

}  // namespace

ProjectCommands::ProjectCommands(adapter::TargetState& state, ProjectWindow& window,
                                 ProjectPrompts& prompts, std::string& saveVqpPath)
    : state_(state),
      window_(window),
      prompts_(prompts),
      saveVqpPath_(saveVqpPath),
      programFolder_(platform::FirstSaveFolder(platform::ProgramFolder())),
      clock_(LocalNow),
      appName_(platform::ApplicationName()) {}

void ProjectCommands::SetAppVersion(unsigned major, unsigned minor) {
  // Each number is cut to 8 bits so that neither spills into the other: 2 and 5 give 0x0205.
  appVersion_ = static_cast<std::uint16_t>(((major & 0xFFu) << 8) | (minor & 0xFFu));
}

void ProjectCommands::ShowLibraryError(std::int32_t key) {
  // A key the table does not hold shows no message.
  if (const texts::TextTable* row = texts::FindByKey(texts::LibraryErrorTexts, key))
    platform::Messages().ShowMessage(owner_, texts::TextFor(*row), appName_,
                                     platform::MessageIcon::Error);
}

void ProjectCommands::ReportProjectResult(std::int32_t result) {
  if (!HasMessage(result))
    return;
  if (adapter::IsLibraryError(result))
    ShowLibraryError(adapter::LibraryErrorKey(result));
  else
    window_.ShowSystemError(result);
}

void ProjectCommands::SaveVqpCommand() {
  // The worker of an adapter operation is reading the record.
  if (state_.Busy)
    return;
  TargetContext& ctx = state_.ctx;
  const buffer::ByteView buffer = window_.BufferBytes();
  ctx.codeSize = static_cast<std::uint32_t>(buffer.size());
  if (ctx.codeSize == 0) {
    platform::Messages().ShowMessage(
        owner_,
        texts::TextFor(*texts::FindByKey(texts::StatusMessages, texts::kMsgCodeBufferEmpty)),
        appName_, platform::MessageIcon::Error);
    return;
  }
  const PartRecord* part = state_.CurrentPart;
  const std::string partName =
      part != nullptr ? adapter::ReadRecordField(part->name) : std::string();
  std::string path;
  if (AskProjectPath(owner_, saveVqpPath_, programFolder_, partName, clock_(), path) != 0)
    return;
  // A cut path would name another file; the library must never write there.
  if (!ProjectPathFits(path)) {
    window_.ShowSystemError(platform::kErrorNameTooLong);
    return;
  }

  adapter::CodeCopy copy(ctx, buffer);
  ctx.codeChecksum = ParseShownChecksum(window_.BufferChecksumText());
  ctx.appVersion = appVersion_;
  ctx.formatTag = 31;
  StoreProjectPath(ctx, path);

  if (part != nullptr && part->customerStringSupport == 1) {
    // Cancel ends the command before the library is called, though the size, checksum and path
    // stored above stay in the context.
    const std::optional<std::string> text = prompts_.AskCustomerString();
    if (!text)
      return;
    StoreCustomerString(ctx, *text);
  }

  const std::int32_t result = adapter::Adapter().SaveVQP(&ctx);
  ReportProjectResult(result);
  // Remembered even after a failed save; only a cancelled or refused one leaves the old path.
  saveVqpPath_ = path;
  if (result != VANTIC_OK)
    return;
  window_.BufferSaved();

  const std::optional<RequestFormFields> fields = prompts_.AskRequestFormFields();
  if (!fields)
    return;
  // These fields are stored after SaveVQP has returned, so they serve the form drawn next and were
  // not in the record it was given.
  StoreFormFields(ctx, fields->to, fields->from, fields->partNo);
  if (part != nullptr)
    prompts_.ShowRequestForm(ctx, *part);
}

void ProjectCommands::LoadProject(const std::string& path) {
  if (state_.Busy)
    return;
  if (!ProjectPathFits(path)) {
    window_.ShowSystemError(platform::kErrorNameTooLong);
    return;
  }

  // Stage 0 writes partId; on a scratch copy a failed read cannot disturb
  // the job the user has open.
  auto scratch = std::make_unique<TargetContext>(state_.ctx);
  StoreProjectPath(*scratch, path);
  const std::int32_t stage0 = adapter::Adapter().LoadVQP(scratch.get(), 0);
  if (stage0 != VANTIC_OK) {
    ReportProjectResult(stage0);
    return;
  }

  const PartRecord* part = FindCataloguePart(state_.PartList, scratch->partId);
  // The order matters: selecting the part resets the live context, so it is tried only after the
  // record is found and its listed is 1.
  if (part == nullptr || part->listed != 1 || !window_.SelectProjectPart(*part)) {
    ShowLibraryError(adapter::LibraryErrorKey(VANTIC_E_PART_NOT_SUPPORTED));
    return;
  }

  TargetContext& ctx = state_.ctx;
  // So far the path sits only in the scratch copy, and the selection has reset the live context,
  // so it must be stored here before stage 1.
  StoreProjectPath(ctx, path);
  adapter::Adapter().LoadVQP(&ctx, 1);

  window_.ShowLoadedOptions();
  const auto* code = static_cast<const std::uint8_t*>(adapter::ResolveBlock(ctx.codeImage));
  // An image block that does not resolve becomes an empty view, so the previous buffer is replaced
  // either way.
  window_.AssignBuffer(code != nullptr ? buffer::ByteView(code, ctx.codeSize) : buffer::ByteView());
  window_.ShowProjectFacts(ProjectPageFacts(ctx, *part, path, buffer::FileModifiedText(path)));
  if (part->chipChecksumSupport == 1)
    window_.ShowSaveChipChecksum(true, ctx.saveChipChecksum != 0);
  else
    window_.ShowSaveChipChecksum(false, false);
  window_.SetOffLineModeEnabled(true);
}

OffLineRun ProjectCommands::OffLineCommand() {
  std::int32_t supported = 0;
  // Only a successful query that answers 0 turns the button off; if the query itself fails, the
  // command goes on.
  if (adapter::Adapter().IsSupportOffLineMode(&supported) == 0 && supported == 0) {
    window_.SetOffLineModeEnabled(false);
    return OffLineRun::Unsupported;
  }
  const PartRecord* part = state_.CurrentPart;
  // The part is tested first, so Busy is not taken on a path that returns without releasing it.
  if (part == nullptr || !window_.TakeBusy())
    return OffLineRun::NotRun;

  // Leaves room for 16 bytes at the top: a flash of 0x8000 gives 0x7FF0. Below 16 the unsigned
  // subtraction would wrap, so 0 is used.
  const std::uint32_t maxStart = part->flashSize >= 16 ? part->flashSize - 16 : 0;
  // With the serial number on, the address belongs to the job (a project
  // saved with one must program it there); only otherwise is the top of the
  // flash offered.
  if (state_.ctx.serialEnabled == 0)
    state_.ctx.serialAddress = maxStart;
  const bool accepted = prompts_.EditOffLineSettings(state_.ctx, maxStart);
  if (accepted)
    window_.RunOffLineOperation();
  // Both outcomes pass here, so Cancel gives Busy back too.
  window_.ReleaseBusy();
  return accepted ? OffLineRun::Ran : OffLineRun::NotRun;
}

}  // namespace fq::project
