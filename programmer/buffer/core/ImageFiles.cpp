/*
 * Moves code images between files and the code buffer. A load runs from ReadImageFile through
 * padding, the placement choice and the address check to ComposeBuffer, and Commit then hands the
 * result to the host and the target context. LoadImageFile also records in history_ the path, the
 * placement and, for a merge, the bytes that were there before; AutoReload rebuilds the buffer
 * from that record without asking again. A part must be selected before either of them does
 * anything. SaveBuffer goes the other way and needs only a buffer that is not empty.
 */
#include "ImageFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "AsciiText.h"
#include "CodePage.h"
#include "IntelHex.h"
#include "MessageService.h"
#include "Paths.h"
#include "ProgramTree.h"
#include "ReplaceFile.h"
#include "SystemError.h"
#include "Texts.h"

namespace fq::buffer {
namespace {

// unique_ptr skips the deleter for a null pointer, so fclose is not called after a failed open.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// An image file opened for reading, with its length known before any byte
// is read.
struct OpenedFile {
  FilePtr file;
  std::uint64_t length = 0;
  int error = 0;  // errno of the failed open; 0 when open
};

OpenedFile OpenForReading(const std::string& path) {
  OpenedFile opened;
  opened.file.reset(std::fopen(path.c_str(), "rb"));
  if (!opened.file) {
    // Callers take error 0 to mean the file is open, so a failure that left errno at 0 still needs
    // a nonzero code.
    opened.error = errno != 0 ? errno : EIO;
    return opened;
  }
  // Asking the open stream rather than the path ties the length to the file that will be read,
  // even if the path is replaced meanwhile.
  struct stat info {};
  if (fstat(fileno(opened.file.get()), &info) != 0) {
    opened.error = errno != 0 ? errno : EIO;
    opened.file.reset();
    return opened;
  }
  // On systems such as Linux, fopen can open a directory for reading and only the later read
  // fails, so it is refused here.
  if (S_ISDIR(info.st_mode)) {
    opened.error = EISDIR;
    opened.file.reset();
    return opened;
  }
  opened.length = static_cast<std::uint64_t>(info.st_size);
  return opened;
}

// Reads the whole file; 0 or the errno of the failure. A file that is
// shorter than its length said counts as a failed read.
int ReadAll(OpenedFile& opened, ByteBlock& bytes) {
  try {
    // The length comes from the file system and may exceed the memory available; that becomes an
    // ordinary read error instead of an exception.
    bytes.resize(static_cast<std::size_t>(opened.length));
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  const std::size_t got =
      bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), opened.file.get());
  if (got != bytes.size()) {
    // A short read without a stream error means the file ended early, for instance because it
    // shrank after fstat; errno says nothing then, so EIO stands in. Clearing the bytes keeps a
    // partial image from reaching the caller.
    const int error = std::ferror(opened.file.get()) ? errno : EIO;
    bytes.clear();
    return error != 0 ? error : EIO;
  }
  return 0;
}

// Streams the HEX text through the reader, never holding the text whole.
ImageFileRead ReadHexFile(OpenedFile& opened, std::uint64_t maxLength) {
  ImageFileRead read;
  IntelHexReader reader(maxLength, opened.length);
  ByteBlock piece(std::size_t{64} << 10);
  for (;;) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), opened.file.get());
    if (got == 0)
      break;
    // A false result ends the reading early, and Finish below then tells why. Only the first got
    // bytes of the piece are fresh; the rest may be left over from the previous round.
    if (!reader.Feed(ByteView(piece).first(got)))
      break;
  }
  // fread returns 0 both at the end of the file and on an error. Without this check a text cut off
  // by a read error would go on to Finish as if it were complete. The status is already NotOpened
  // by default.
  if (std::ferror(opened.file.get())) {
    read.error = errno != 0 ? errno : EIO;
    return read;
  }
  HexReadResult hex = reader.Finish();
  switch (hex.status) {
    case HexReadStatus::Image:
    case HexReadStatus::NoImage:
      read.status = ImageReadStatus::Read;
      read.image = std::move(hex.image);
      break;
    case HexReadStatus::BadLine:
      read.status = ImageReadStatus::BadHex;
      read.line = hex.line;
      break;
    case HexReadStatus::TooLarge:
      read.status = ImageReadStatus::TooLarge;
      break;
  }
  return read;
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

ImageFileRead ReadImageFile(const std::string& path, bool isHex, std::uint64_t maxLength) {
  ImageFileRead read;
  OpenedFile opened = OpenForReading(path);
  if (opened.error != 0) {
    read.error = opened.error;
    return read;
  }
  if (opened.length == 0) {
    read.status = ImageReadStatus::Empty;
    return read;
  }
  // Only a binary file's length equals its image length. HEX text spends two characters on each
  // data byte, so its size says little here and the limit goes to the reader instead.
  if (!isHex && opened.length > maxLength) {
    read.status = ImageReadStatus::TooLarge;
    return read;
  }
  if (isHex)
    return ReadHexFile(opened, maxLength);
  if (const int error = ReadAll(opened, read.image); error != 0) {
    read.error = error;
    return read;
  }
  read.status = ImageReadStatus::Read;
  return read;
}

bool IsCodeOnlyPart(std::int32_t partId) {
  // Accepts 60, 62, 64, 66, 68 and 70 only.
  return partId >= 60 && partId <= 70 && partId % 2 == 0;
}

std::string UpperExtension(const std::string& path) {
  const std::string_view name = platform::FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return {};
  // Only the last dot counts: "a.b.hex" gives "HEX", and "name." gives an empty string just as a
  // name without a dot does.
  return platform::AsciiToUpper(name.substr(dot + 1));
}

std::string FormatFileTime(const std::tm& local) {
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 become 2024 and 05.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string FileModifiedText(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    return {};
  std::tm local{};
  if (localtime_r(&info.st_mtime, &local) == nullptr)
    return {};
  return FormatFileTime(local);
}

std::string HexFileErrorText(std::uint64_t line) {
  const texts::TextTable* row = texts::FindByKey(texts::StatusMessages, texts::kMsgHexFileError);
  std::string text = row != nullptr ? texts::TextFor(*row) : "";
  // The text is edited rather than used as a printf format, so a translation without "%d" is shown
  // unchanged.
  if (const std::size_t at = text.find("%d"); at != std::string::npos)
    text.replace(at, 2, std::to_string(line));
  return text;
}

std::string BufferFileName(const std::tm& local) {
  char text[64];
  // 1 May 2024, 13:05:09 gives "20240501_13_05_09"; the fields run from year to second, so the
  // names sort by time.
  std::snprintf(text, sizeof text, "%d%02d%02d_%02d_%02d_%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

ImageFiles::ImageFiles(TargetContext& ctx, CodeBufferHost& host, InsertAreaChooser& chooser,
                       FileSettingsRef settings)
    : ctx_(ctx), host_(host), chooser_(chooser), settings_(settings) {}

void ImageFiles::PartSelected(const PartRecord* part) {
  part_ = part;
  history_ = LoadHistory{};
}

void ImageFiles::ProjectLoaded() {
  // Without a path AutoReload returns at once, so the stale lastLoad does no harm. Unlike
  // PartSelected, this leaves the Auto Reload switch as the user set it.
  history_.reloadPath.reset();
  history_.preLoadBuffer.reset();
}

void ImageFiles::ShowStatusMessage(int key) const {
  const texts::TextTable* row = texts::FindByKey(texts::StatusMessages, key);
  platform::Messages().ShowMessage(owner_, row != nullptr ? texts::TextFor(*row) : "", "",
                                   platform::MessageIcon::Error);
}

void ImageFiles::WriteOutput(const std::string& line) const {
  if (output_) {
    output_(line);
    return;
  }
  std::fputs(line.c_str(), stdout);
  // Flushing makes the line appear at once even when stdout is a pipe or a file.
  std::fflush(stdout);
}

void ImageFiles::ReportUnreadable(int error) const {
  char line[1100];
  std::snprintf(line, sizeof line, "Couldn't open source file: %1024s",
                platform::SystemErrorText(error).c_str());
  WriteOutput(std::string(line) + "\n");
}

std::string ImageFiles::LoadFile() {
  platform::FileDialogRequest request;
  request.owner = owner_;
  request.initialPath = settings_.loadFilePath;
  request.filters = {{"Support Format(*.bin;*.hex;*.vqp)", "*.bin;*.hex;*.vqp"},
                     {"Bin Format(*.bin)", "*.bin"},
                     {"Hex Format(*.hex)", "*.hex"},
                     {"Project Format(*.vqp)", "*.vqp"},
                     {"all Format(*.*)", "*.*"}};
  request.filterIndex = settings_.lastFilterIndex;
  request.mustExist = true;
  const platform::FileDialogResult chosen = platform::Messages().OpenFile(request);
  if (!chosen.accepted)
    return {};
  settings_.lastFilterIndex = chosen.filterIndex;
  OpenFile(chosen.path);
  // The path is returned whether or not the load succeeded; an empty string means only that the
  // dialog was cancelled.
  return chosen.path;
}

void ImageFiles::OpenFile(const std::string& path) {
  // Remembered before anything is read, so a failing file is offered again.
  settings_.loadFilePath = path;
  const std::string extension = UpperExtension(path);
  if (extension == "VQP") {
    if (projectLoader_)
      projectLoader_(path);
    return;
  }
  LoadImageFile(path, extension == "HEX");
}

// Every check comes before the buffer or the history changes, so each early -1 leaves both as they
// were. The file is read before the user is asked, so a bad file never brings up the placement
// choice.
int ImageFiles::LoadImageFile(const std::string& path, bool isHex) {
  if (part_ == nullptr)
    return -1;
  const std::uint32_t flashSize = part_->flashSize;

  ImageFileRead read = ReadImageFile(path, isHex, flashSize);
  switch (read.status) {
    case ImageReadStatus::NotOpened:
      ReportUnreadable(read.error);
      return -1;
    case ImageReadStatus::Empty:
      ShowStatusMessage(texts::kMsgFileSizeZero);
      return -1;
    case ImageReadStatus::TooLarge:
      ShowStatusMessage(texts::kMsgFileTooLarge);
      return -1;
    case ImageReadStatus::BadHex:
      platform::Messages().ShowMessage(owner_, HexFileErrorText(read.line), "",
                                       platform::MessageIcon::Error);
      return -1;
    case ImageReadStatus::Read:
      break;
  }
  ByteBlock image = std::move(read.image);
  // Padding comes before the address check, so the padded length must fit: with 64 bytes of flash,
  // 5 bytes at address 59 would end at 64, but padded to 8 they end at 67 and are refused.
  PadToWord(image, part_->defaultFill);

  InsertAreaRequest request;
  request.codeOnly = IsCodeOnlyPart(ctx_.partId);
  request.defaultAddress = flashSize - 5120;
  request.fillByte = ctx_.fillByte;
  request.fillUnused = ctx_.fillUnused != 0;
  request.bufferEmpty = ctx_.codeSize == 0;
  const std::optional<InsertAreaChoice> choice = chooser_.Choose(request);
  if (!choice)
    return -1;

  // The fill choices are stored before the address check, so they stay in the context even if the
  // load is refused there.
  ctx_.fillByte = choice->fillByte;
  ctx_.fillUnused = choice->fillUnused ? 1 : 0;
  if (std::uint64_t{choice->address} + image.size() > flashSize) {
    ShowStatusMessage(texts::kMsgAddressExceedsChip);
    return -1;
  }

  // This is a view of the host's own buffer. It must be used up, by ComposeBuffer and by the
  // pre-load copy, before Commit replaces that buffer.
  const ByteView existing = host_.BufferBytes();
  // An empty buffer counts as fresh even if clearing was not chosen, so that fillUnused takes
  // effect; Merge would ignore it.
  const bool fresh = choice->clearBuffer || existing.empty();
  const ComposeRules rules{ctx_.fillByte, ctx_.fillUnused != 0, flashSize};
  ByteBlock composed = ComposeBuffer(existing, image, choice->address,
                                     fresh ? ComposeMode::Fresh : ComposeMode::Merge, rules);
  // The copy lets a reload start from the bytes before this image. If an 8-byte image at 0 later
  // shrinks to 4, bytes 4 to 7 return to their earlier values instead of keeping the old image's
  // tail.
  if (fresh)
    history_.preLoadBuffer.reset();
  else
    history_.preLoadBuffer.emplace(existing.begin(), existing.end());

  history_.reloadPath = path;
  history_.lastLoad = {choice->address, static_cast<std::uint32_t>(image.size()), isHex};
  Commit(std::move(composed), path, FileModifiedText(path), !fresh);
  platform::CopyToField(platform::FileNamePart(path), ctx_.codeFileName, sizeof ctx_.codeFileName);
  host_.CodeLoaded();
  return 0;
}

// Needs a selected part, which both callers check first. The checksums use the context's fill
// byte, so that must be set beforehand. The context's size and checksums change only after both
// host calls, so a host that reads them in ShowFacts still finds the old values, while CodeLoaded
// comes after the update.
void ImageFiles::Commit(ByteBlock buffer, std::optional<std::string> path, const std::string& time,
                        bool keepsEarlierBytes) {
  const Checksums sums = ComputeChecksums(buffer, ctx_.fillByte, part_->flashSize);
  host_.AssignBuffer(buffer);
  PageFacts facts;
  facts.filePath = std::move(path);
  facts.modifiedTime = time;
  facts.size = buffer.size();
  facts.sums = sums;
  facts.keepsEarlierBytes = keepsEarlierBytes;
  host_.ShowFacts(facts);
  ctx_.codeSize = static_cast<std::uint32_t>(buffer.size());
  ctx_.codeChecksum = sums.buffer16();
  ctx_.chipChecksum = sums.chip16();
}

void ImageFiles::SaveBuffer() {
  SaveBuffer(LocalNow());
}

void ImageFiles::SaveBuffer(const std::tm& localNow) {
  const ByteView bytes = host_.BufferBytes();
  if (bytes.empty())
    return;
  // The copy fixes what will be written at the moment of the command, since the view would follow
  // the host's buffer if that changed while the dialog is open.
  const ByteBlock copy(bytes.begin(), bytes.end());

  const std::string name = BufferFileName(localNow);
  // A reference to the setting itself, so the assignment below stores the new name even when the
  // dialog is then cancelled.
  std::string& saved = settings_.saveBufferPath;
  std::string initial;
  if (!saved.empty()) {
    const std::size_t slash = saved.rfind('/');
    // Keeps the folder and swaps the name: "/work/old.bin" becomes "/work/20240501_13_05_09". A
    // saved path without a slash is offered unchanged.
    if (slash != std::string::npos)
      saved = saved.substr(0, slash + 1) + name;
    initial = saved;
  } else {
    initial = platform::FirstSaveFolder(platform::ProgramFolder()) + name;
  }

  platform::FileDialogRequest request;
  request.owner = owner_;
  request.initialPath = initial;
  request.filters = {{"Bin Format(*.bin)", "*.bin"}, {"All Format(*.*)", "*.*"}};
  request.defaultSuffix = "bin";
  request.confirmOverwrite = true;
  const platform::FileDialogResult chosen = platform::Messages().SaveFile(request);
  if (!chosen.accepted)
    return;

  // Stored before writing, so a failed save still offers this place next time.
  saved = chosen.path;
  const int error = platform::ReplaceFile(chosen.path, copy);
  if (error == 0)
    host_.BufferSaved();
  else if (reportSystemError_)
    reportSystemError_(owner_, "", error);
}

// Repeats the last image load with its recorded format and address but the file's present content.
// Read failures go to the output line rather than a message box, and the buffer is left alone.
void ImageFiles::AutoReload(bool adapterBusy) {
  if (!history_.autoReloadEnabled || adapterBusy || part_ == nullptr || !history_.reloadPath)
    return;
  const std::string& path = *history_.reloadPath;
  // A project is never an image, whatever put its name here.
  if (UpperExtension(path) == "VQP")
    return;
  const bool isHex = history_.lastLoad.isHex;
  const std::uint32_t address = history_.lastLoad.address;

  ImageFileRead read = ReadImageFile(path, isHex, kReloadSizeLimit);
  if (read.status == ImageReadStatus::NotOpened || read.status == ImageReadStatus::TooLarge) {
    // A TooLarge result carries no errno, so EFBIG supplies the reason.
    ReportUnreadable(read.status == ImageReadStatus::TooLarge ? EFBIG : read.error);
    return;
  }
  if (read.status == ImageReadStatus::BadHex) {
    WriteOutput(HexFileErrorText(read.line) + "\n");
    return;
  }
  const ByteBlock image = std::move(read.image);
  // Fill-unused is off here, so the new buffer ends with the image or the kept bytes, whichever is
  // longer. The chip checksum still counts fill for the flash beyond it.
  const ComposeRules rules{ctx_.fillByte, false, part_->flashSize};
  const ByteBlock* before = history_.preLoadBuffer ? &*history_.preLoadBuffer : nullptr;
  const ComposeMode mode = before != nullptr ? ComposeMode::Merge : ComposeMode::Fresh;
  const ByteView kept = before != nullptr ? ByteView(*before) : ByteView();
  // ReadImageFile limited only the image; the address counts too. An image of 2 MiB at 127 MiB
  // would need 129 MiB, above the limit of 128.
  if (ComposedLength(kept.size(), image.size(), address, mode, rules) > kReloadSizeLimit) {
    ReportUnreadable(EFBIG);
    return;
  }
  ByteBlock composed = ComposeBuffer(kept, image, address, mode, rules);

  // The new block is finished and kept points into the history, so emptying the host's buffer
  // first cannot disturb either.
  host_.AssignBuffer({});
  // No path is passed, so the page keeps the one it shows. The history stays untouched, and the
  // next reload starts from the same pre-load bytes.
  Commit(std::move(composed), std::nullopt, FileModifiedText(path), before != nullptr);
}

}  // namespace fq::buffer
