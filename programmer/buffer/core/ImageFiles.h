// The code buffer's file commands without any window: Load File, loading one
// binary or Intel HEX image, Save Buffer and the auto reload. The flows make
// every check, placement choice, composition and context update themselves;
// windows only answer the small interfaces below (the code buffer holder and
// its page, the insert-area choice, the message service), so FlashQuill,
// tests and a command line run the very same code.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "CodeBuffer.h"
#include "vantic.h"

namespace fq::buffer {

// The auto reload checks no flash size; beyond this it refuses a file rather
// than build a buffer of up to 4 GiB.
inline constexpr std::uint64_t kReloadSizeLimit = std::uint64_t{128} << 20;

// Where and how the last Load File placed its image.
struct LastLoad {
  std::uint32_t address = 0;  // buffer offset of the image
  std::uint32_t size = 0;     // image length after padding
  bool isHex = false;
};

// One image file read whole, binary or Intel HEX, refused when its image
// would be longer than the caller accepts. Used by the loads here and by the
// ISP code files, whose limit is the largest ISP memory.
enum class ImageReadStatus {
  Read,       // `image` holds the image (empty for a HEX text without data)
  NotOpened,  // the file could not be opened or read; `error` says why
  Empty,      // the file has no bytes
  TooLarge,   // the image would exceed the limit; nothing was kept
  BadHex      // the Intel HEX text is refused at `line`; nothing was kept
};

struct ImageFileRead {
  ImageReadStatus status = ImageReadStatus::NotOpened;
  int error = 0;           // errno for NotOpened
  std::uint64_t line = 0;  // BadHex: the line at fault, counted from 1
  ByteBlock image;
};

// Reads the file at `path`, converting it with the Intel HEX reader when
// `isHex` (streamed: the text is never held whole). A binary file longer
// than `maxLength` is refused before any byte is read. The image is not
// padded.
ImageFileRead ReadImageFile(const std::string& path, bool isHex, std::uint64_t maxLength);

// What the next auto reload repeats: set only by an image load that put its
// image into the buffer, so a refused or cancelled load (a project included)
// leaves it alone. Cleared by part selection and by a project load.
struct LoadHistory {
  std::optional<std::string> reloadPath;  // unset: the auto reload does nothing
  LastLoad lastLoad;
  std::optional<ByteBlock> preLoadBuffer;  // the buffer before the last merging load
  bool autoReloadEnabled = false;
};

// The facts the buffer page shows after a load or reload.
struct PageFacts {
  std::optional<std::string> filePath;  // unset: the page keeps its path
  std::string modifiedTime;             // "2024/05/01 13:05:09"; empty when unknown
  std::uint64_t size = 0;
  Checksums sums;
  // The new buffer keeps bytes of the one before (a merged load, an ISP
  // insertion), so edits made there are still unsaved.
  bool keepsEarlierBytes = false;
};

// Holds the code buffer (the flash page's hex editor) and shows its facts.
class CodeBufferHost {
 public:
  virtual ~CodeBufferHost() = default;
  virtual ByteView BufferBytes() const = 0;
  // Replaces the buffer by a copy of `bytes`; empty means no data.
  virtual void AssignBuffer(ByteView bytes) = 0;
  virtual void ShowFacts(const PageFacts& facts) = 0;
  // New code is in the buffer: the Off-Line Mode button becomes usable.
  virtual void CodeLoaded() {}
  // The buffer as it stands was written to a file.
  virtual void BufferSaved() {}
};

// The inputs and results of the Select Insert Area choice.
struct InsertAreaRequest {
  bool codeOnly = false;  // parts whose data lives in the code area
  std::uint32_t defaultAddress = 0;
  std::uint8_t fillByte = 0xFF;
  bool fillUnused = false;
  bool bufferEmpty = true;
};

struct InsertAreaChoice {
  bool clearBuffer = false;
  std::uint32_t address = 0;  // 0 for the code area
  std::uint8_t fillByte = 0xFF;
  bool fillUnused = false;
};

// Runs the Select Insert Area choice: a dialog in FlashQuill, a scripted
// answer in tests or on a command line. nullopt means cancelled.
class InsertAreaChooser {
 public:
  virtual ~InsertAreaChooser() = default;
  virtual std::optional<InsertAreaChoice> Choose(const InsertAreaRequest& request) = 0;
};

// Reports a platform error code to the user with the given caption: in
// FlashQuill "Error code = 0x%04X" and the system's text.
using SystemErrorReporter =
    std::function<void(const void* owner, std::string_view caption, int code)>;

// The remembered settings the commands read and update, owned by the caller.
struct FileSettingsRef {
  std::string& loadFilePath;
  std::string& saveBufferPath;
  int& lastFilterIndex;  // 1..5, 0 when never chosen
};

// The commands over one code buffer, one target context and one selected
// part. A failed or cancelled command leaves the buffer, the page and the
// context's code fields as they were; a file that cannot be read is written
// to the output line only. Save Buffer replaces its file whole or not at all
// and reports a failed write through the system error reporter.
class ImageFiles {
 public:
  ImageFiles(TargetContext& ctx, CodeBufferHost& host, InsertAreaChooser& chooser,
             FileSettingsRef settings);

  // The owner window of message boxes and file dialogs.
  void SetOwner(const void* owner) { owner_ = owner; }
  // Project files chosen in Load File go here.
  void SetProjectLoader(std::function<void(const std::string& path)> loader) {
    projectLoader_ = std::move(loader);
  }
  void SetSystemErrorReporter(SystemErrorReporter report) {
    reportSystemError_ = std::move(report);
  }
  // Receives the lines meant for standard output (default: stdout).
  void SetOutput(std::function<void(const std::string& line)> output) {
    output_ = std::move(output);
  }

  // A part was selected (or none): forget the last load, the pre-load copy
  // and the Auto Reload switch.
  void PartSelected(const PartRecord* part);
  // A project replaced the buffer: the auto reload waits for the next image
  // load, since it would put the old image over the project's code.
  void ProjectLoaded();
  const PartRecord* part() const { return part_; }

  // Load File: asks for a file and opens it; the chosen path, empty when
  // the user cancelled.
  std::string LoadFile();
  // Opens `path` as Load File does once a file is chosen: a project goes to
  // the project loader, an image asks where to place it. Remembered as the
  // next Load File's starting path.
  void OpenFile(const std::string& path);
  // 0 when the image went into the buffer, -1 otherwise.
  int LoadImageFile(const std::string& path, bool isHex);

  void SaveBuffer();
  void SaveBuffer(const std::tm& localNow);

  void SetAutoReload(bool enabled) { history_.autoReloadEnabled = enabled; }
  // Runs on the main window's activation when the user comes back from
  // another program; nothing happens while an adapter operation runs, since
  // the worker is reading the context.
  void AutoReload(bool adapterBusy);

  const LoadHistory& history() const { return history_; }

 private:
  void ShowStatusMessage(int key) const;
  void WriteOutput(const std::string& line) const;
  void ReportUnreadable(int error) const;
  void Commit(ByteBlock buffer, std::optional<std::string> path, const std::string& time,
              bool keepsEarlierBytes);

  TargetContext& ctx_;
  CodeBufferHost& host_;
  InsertAreaChooser& chooser_;
  FileSettingsRef settings_;
  const PartRecord* part_ = nullptr;
  const void* owner_ = nullptr;
  LoadHistory history_;
  std::function<void(const std::string&)> projectLoader_;
  std::function<void(const std::string&)> output_;
  SystemErrorReporter reportSystemError_;
};

// Helpers of the commands, shared with the page and tests.
bool IsCodeOnlyPart(std::int32_t partId);
// The extension after the last dot of the file name, upper-cased.
std::string UpperExtension(const std::string& path);
// "%02d/%02d/%02d %02d:%02d:%02d" from year, month, day, hour, minute, second.
std::string FormatFileTime(const std::tm& local);
// The file's last-write time in local time; empty when it cannot be read.
std::string FileModifiedText(const std::string& path);
// "Intel HEX file error at line N !" in the current language.
std::string HexFileErrorText(std::uint64_t line);
// "%d%02d%02d_%02d_%02d_%02d", the default name of a saved buffer.
std::string BufferFileName(const std::tm& local);

}  // namespace fq::buffer
