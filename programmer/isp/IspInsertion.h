// The Insert ISP-code command without any window: it places the part's
// default ISP code or a user's binary or Intel HEX file at the top of the
// code flash, in the smallest ISP memory of the option panel that holds it.
// The option panel's ISP memories, the dialog, the code buffer and the system
// error report are reached through small interfaces, so FlashQuill, tests
// and a command line run the same flow.
//
// Guarantees:
//  - A cancelled or refused insertion leaves the code buffer, the buffer
//    page and the context's code fields (size, checksums) as they were.
//  - The code never goes below address 0 or beyond the flash: code larger
//    than every ISP memory, or an ISP memory larger than the flash, is
//    refused, whether the code comes from a file or from the library.
//  - Every block the library hands out is released, also on failure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "CodeBuffer.h"
#include "ImageFiles.h"
#include "vantic.h"

namespace fq::isp {

// What the Insert ISP Code dialog starts with.
struct IspCodeRequest {
  std::uint8_t fillByte = 0xFF;
  bool fillUnused = false;
  bool bufferEmpty = true;  // only an empty buffer offers the fill choice
  std::string initialPath;  // the remembered ISP code file, preset for Browse
};

// What the user chose in the dialog.
struct IspCodeChoice {
  bool userDefined = false;  // false: the part's default ISP code
  std::string path;          // the chosen file when userDefined
  std::uint8_t fillByte = 0xFF;
  bool fillUnused = false;
};

// The ISP memory sizes the option panel offers for the selected part, from
// which the flow picks the one its code goes into.
class IspMemories {
 public:
  virtual ~IspMemories() = default;
  // The part the panel was set up for; nullptr when none.
  virtual const PartRecord* IspPart() const = 0;
  // Whether the part has an ISP memory, which offers the command.
  virtual bool IspMemoryOffered() const = 0;
  // The largest size offered; none when the list is empty.
  virtual std::optional<std::uint32_t> LargestIspMemory() const = 0;
  // The size chosen now, if any.
  virtual std::optional<std::uint32_t> SelectedIspMemory() const = 0;
  // Chooses the smallest size that holds `codeSize` bytes as the user would;
  // false, with nothing changed, when none does.
  virtual bool SelectIspMemoryFor(std::uint32_t codeSize) = 0;
};

// Runs the Insert ISP Code choice: a dialog in FlashQuill, a scripted answer
// in tests or on a command line. nullopt means cancelled.
class IspCodeChooser {
 public:
  virtual ~IspCodeChooser() = default;
  virtual std::optional<IspCodeChoice> Choose(const IspCodeRequest& request) = 0;
};

inline constexpr int kIspLoadOk = 0;
inline constexpr int kIspLoadFailed = 13;  // the user has been told why

struct IspCodeLoad {
  int result = kIspLoadFailed;
  buffer::ByteBlock code;  // padded to whole words; empty for an empty file
};

enum class IspInsertOutcome {
  Cancelled,  // nothing changed
  Refused,    // a message said why; the buffer is unchanged
  // The buffer holds the code: Off-Line Mode becomes usable and the buffer
  // page's Last Modified Time is cleared (the host has been told both).
  Inserted
};

// Builds the new buffer; replaceable so that an allocation failure can be
// provoked.
using BufferComposer = std::function<buffer::ByteBlock(
    buffer::ByteView existing, buffer::ByteView image, std::uint32_t address,
    buffer::ComposeMode mode, const buffer::ComposeRules& rules)>;

class IspInsertion {
 public:
  // The part is the one the option panel was set up for. `insertIspPath` is
  // the remembered ISP code file, updated when a user file is read.
  IspInsertion(TargetContext& ctx, IspMemories& memories, buffer::CodeBufferHost& host,
               IspCodeChooser& chooser, std::string& insertIspPath,
               buffer::SystemErrorReporter reportSystemError);

  // The owner window of message boxes.
  void SetOwner(const void* owner) { owner_ = owner; }
  void SetComposer(BufferComposer composer) { composer_ = std::move(composer); }

  IspInsertOutcome InsertIspCode();

  // Reads a user's ISP code file: Intel HEX when the path ends in ".hex"
  // (any letter case), binary otherwise, padded with the part's default
  // fill. On failure the context records no ISP code and the user is told.
  IspCodeLoad LoadUserIspFile(const std::string& path);

 private:
  bool LoadDefaultCode(buffer::ByteBlock& code);
  IspCodeLoad FailLoad(int messageKey);
  IspCodeLoad FailLoad(const std::string& message);
  void ShowStatusMessage(int key) const;

  TargetContext& ctx_;
  IspMemories& memories_;
  buffer::CodeBufferHost& host_;
  IspCodeChooser& chooser_;
  std::string& insertIspPath_;
  buffer::SystemErrorReporter reportSystemError_;
  BufferComposer composer_;
  const void* owner_ = nullptr;
};

// True when the last four characters of `path` are ".hex", any letter case.
bool HasHexSuffix(std::string_view path);

}  // namespace fq::isp
