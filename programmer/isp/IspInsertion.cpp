/*
 * Runs the insertion as one sequence: ask for the choice, load the code, pick an ISP memory,
 * compose a new image and hand it to the host. Steps that can refuse come before the host's buffer
 * is assigned, which is what keeps the old buffer intact on failure. The two loaders record the
 * code's name and origin in the shared context. Messages are shown where a failure is found, so
 * the caller gets only an outcome.
 */
#include "IspInsertion.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "Adapter.h"
#include "AsciiText.h"
#include "CodePage.h"
#include "MessageService.h"
#include "Paths.h"
#include "Texts.h"

namespace fq::isp {
namespace {

constexpr const char* kDefaultIspName = "Default ISP";
// ctx_.ispState holds 0 for the default code, 1 for a user's file and this value when loading or
// placing the code failed.
constexpr std::uint8_t kNoIspCode = 0xFF;

// Frees a block the library allocated for the caller.
struct LibraryBlock {
  std::uint8_t* data = nullptr;
  ~LibraryBlock() { std::free(data); }
};

}  // namespace

bool HasHexSuffix(std::string_view path) {
  return platform::EndsWithIgnoringAsciiCase(path, ".hex");
}

// The context, memories, host, chooser and path are held by reference and must outlive this
// object. The composer starts as ComposeBuffer() until SetComposer() replaces it.
IspInsertion::IspInsertion(TargetContext& ctx, IspMemories& memories, buffer::CodeBufferHost& host,
                           IspCodeChooser& chooser, std::string& insertIspPath,
                           buffer::SystemErrorReporter reportSystemError)
    : ctx_(ctx),
      memories_(memories),
      host_(host),
      chooser_(chooser),
      insertIspPath_(insertIspPath),
      reportSystemError_(std::move(reportSystemError)),
      composer_(&buffer::ComposeBuffer) {}

void IspInsertion::ShowStatusMessage(int key) const {
  // A key without a row in the table still brings up a message box, with empty text.
  const texts::TextTable* row = texts::FindByKey(texts::StatusMessages, key);
  platform::Messages().ShowMessage(owner_, row != nullptr ? texts::TextFor(*row) : "", "",
                                   platform::MessageIcon::Error);
}

IspCodeLoad IspInsertion::FailLoad(int messageKey) {
  const texts::TextTable* row = texts::FindByKey(texts::StatusMessages, messageKey);
  return FailLoad(row != nullptr ? texts::TextFor(*row) : "");
}

IspCodeLoad IspInsertion::FailLoad(const std::string& message) {
  // The whole field is zeroed, not just its first character, so no tail of an earlier name
  // remains.
  std::memset(ctx_.ispFileName, 0, sizeof ctx_.ispFileName);
  ctx_.ispState = kNoIspCode;
  platform::Messages().ShowMessage(owner_, message, "", platform::MessageIcon::Error);
  // A default-constructed load already carries kIspLoadFailed and no code, so callers need only
  // test the result.
  return IspCodeLoad{};
}

IspCodeLoad IspInsertion::LoadUserIspFile(const std::string& path) {
  const PartRecord* part = memories_.IspPart();
  // Without an ISP memory no code fits.
  const std::uint32_t largest = memories_.LargestIspMemory().value_or(0);
  buffer::ImageFileRead read = buffer::ReadImageFile(path, HasHexSuffix(path), largest);
  switch (read.status) {
    case buffer::ImageReadStatus::NotOpened:
      return FailLoad(texts::kMsgOpenCustomIspFailed);
    case buffer::ImageReadStatus::TooLarge:
      return FailLoad(texts::kMsgCustomIspTooLarge);
    case buffer::ImageReadStatus::BadHex:
      return FailLoad(buffer::HexFileErrorText(read.line));
    // An empty file counts as loaded here; InsertIspCode() then refuses the empty code with its
    // own message.
    case buffer::ImageReadStatus::Empty:
      return IspCodeLoad{kIspLoadOk, {}};
    case buffer::ImageReadStatus::Read:
      break;
  }
  // Padding comes before the second size check because it can lengthen the image: a file that just
  // fits may pass the limit once filled up to a whole word.
  buffer::PadToWord(read.image, part != nullptr ? part->defaultFill : 0xFF);
  if (read.image.size() > largest)
    return FailLoad(texts::kMsgCustomIspTooLarge);
  return IspCodeLoad{kIspLoadOk, std::move(read.image)};
}

bool IspInsertion::LoadDefaultCode(buffer::ByteBlock& code) {
  LibraryBlock block;
  std::uint32_t size = 0;
  const std::int32_t result = adapter::Adapter().GetISPCodeFromDll(ctx_.partId, &block.data, &size);
  if (result != VANTIC_OK) {
    // Results fall into two kinds: library errors have a text in the table, while other codes go
    // to the system error reporter.
    if (!adapter::IsLibraryError(result)) {
      // Not a library error: a platform error code, shown with its system text.
      reportSystemError_(owner_, "", result);
      return false;
    }
    const texts::TextTable* row =
        texts::FindByKey(texts::LibraryErrorTexts, adapter::LibraryErrorKey(result));
    if (row != nullptr) {
      std::string text = texts::TextFor(*row);
      // Only the first %s is replaced, with the part name; a text without one is shown as it
      // stands.
      if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, platform::ReadField(ctx_.partName, sizeof ctx_.partName));
      platform::Messages().ShowMessage(owner_, text, "", platform::MessageIcon::Error);
    }
    return false;
  }
  // The bytes are copied because the library's block is freed when this method returns. A null or
  // zero-sized block leaves the code empty, which the caller refuses.
  if (block.data != nullptr && size != 0)
    code.assign(block.data, block.data + size);
  platform::CopyToField(kDefaultIspName, ctx_.ispFileName, sizeof ctx_.ispFileName);
  ctx_.ispState = 0;
  return true;
}

IspInsertOutcome IspInsertion::InsertIspCode() {
  // The command is only offered for a part with an ISP memory.
  const PartRecord* part = memories_.IspPart();
  if (part == nullptr || !memories_.IspMemoryOffered())
    return IspInsertOutcome::Refused;

  IspCodeRequest request;
  request.fillByte = ctx_.fillByte;
  request.fillUnused = ctx_.fillUnused == 1;
  request.bufferEmpty = ctx_.codeSize == 0;
  request.initialPath = insertIspPath_;
  const std::optional<IspCodeChoice> choice = chooser_.Choose(request);
  if (!choice)
    return IspInsertOutcome::Cancelled;

  // Set before loading so that a failed file load can overwrite it with kNoIspCode through
  // FailLoad().
  ctx_.ispState = choice->userDefined ? 1 : 0;
  buffer::ByteBlock code;
  if (!choice->userDefined) {
    if (!LoadDefaultCode(code))
      return IspInsertOutcome::Refused;
  } else {
    IspCodeLoad load = LoadUserIspFile(choice->path);
    if (load.result != kIspLoadOk)
      return IspInsertOutcome::Refused;
    code = std::move(load.code);
    // The path is remembered only after the file has loaded, so a file that failed does not become
    // the next starting point for Browse.
    insertIspPath_ = choice->path;
    platform::CopyToField(platform::FileNamePart(choice->path), ctx_.ispFileName,
                          sizeof ctx_.ispFileName);
    ctx_.ispState = 1;
  }

  if (code.empty()) {
    ShowStatusMessage(texts::kMsgFileSizeZero);
    return IspInsertOutcome::Refused;
  }
  // User files were checked against the largest ISP memory when read; the
  // library's code is held to the same bound, and the chosen memory must lie
  // inside the flash.
  const std::uint32_t flashSize = part->flashSize;
  const auto codeSize = static_cast<std::uint32_t>(code.size());
  // The order matters: the first call changes the selected memory, and the second test reads that
  // new selection. Passing both also ensures that the subtraction for the address below cannot
  // wrap under zero.
  if (!memories_.SelectIspMemoryFor(codeSize) ||
      memories_.SelectedIspMemory().value_or(0) > flashSize) {
    FailLoad(texts::kMsgCustomIspTooLarge);
    return IspInsertOutcome::Refused;
  }

  ctx_.fillUnused = choice->fillUnused ? 1 : 0;
  ctx_.fillByte = choice->fillByte;
  // The code sits at the start of an ISP memory that ends at the top of the flash: with 65536
  // bytes of flash and a 4096-byte memory it goes to 61440.
  const std::uint32_t address = flashSize - memories_.SelectedIspMemory().value_or(0);

  const buffer::ComposeRules rules{ctx_.fillByte, ctx_.fillUnused != 0, flashSize};
  buffer::ByteBlock composed;
  try {
    // Composing into a separate block means that running out of memory here leaves the host's
    // buffer as it was.
    composed = composer_(host_.BufferBytes(), code, address, buffer::ComposeMode::Insert, rules);
  } catch (const std::bad_alloc&) {
    const texts::TextTable* caption =
        texts::FindByKey(texts::StatusMessages, texts::kMsgUnexpectedError);
    reportSystemError_(owner_, caption != nullptr ? texts::TextFor(*caption) : "", ENOMEM);
    return IspInsertOutcome::Refused;
  }

  const buffer::Checksums sums = buffer::ComputeChecksums(composed, ctx_.fillByte, flashSize);
  host_.AssignBuffer(composed);
  // No modified time: the buffer no longer matches a file on disk.
  buffer::PageFacts facts;
  facts.size = composed.size();
  facts.sums = sums;
  facts.keepsEarlierBytes = true;
  host_.ShowFacts(facts);

  // The context gets the new size and checksums before CodeLoaded(), so a host that reads them in
  // that call sees the inserted code.
  ctx_.codeSize = static_cast<std::uint32_t>(composed.size());
  ctx_.codeChecksum = sums.buffer16();
  ctx_.chipChecksum = sums.chip16();
  ctx_.codeImage2 = 0;
  host_.CodeLoaded();
  return IspInsertOutcome::Inserted;
}

}  // namespace fq::isp
