// What the project commands need from the program around them. The commands
// themselves (ProjectCommands) make every decision and write every record
// field; the main window only carries out the window-side steps below, and
// the dialogs only collect texts. FlashQuill answers both with its windows,
// tests and a command line with plain objects.
#pragma once

#include "ImageFiles.h"
#include "vantic.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fq::project {

// The three texts of the request-form question (UTF-8).
struct RequestFormFields {
  std::string to;
  std::string from;
  std::string partNo;
};

// The main window's side of the commands.
class ProjectWindow {
 public:
  virtual ~ProjectWindow() = default;

  // Save VQP: the code buffer and the buffer checksum text the flash page
  // shows (four hexadecimal digits, possibly changed by edits).
  virtual buffer::ByteView BufferBytes() const = 0;
  virtual std::string BufferChecksumText() const = 0;

  // Project load. Switches the series list to the part's series, refills the
  // part list, selects the part in it and runs the part selection (which
  // resets the context, options, buffer and page for it). Returns false and
  // changes nothing when the part cannot be selected there (its series is
  // not offered or the part is not in the refilled list).
  virtual bool SelectProjectPart(const PartRecord& part) = 0;
  // Shows the option values now in the context: list 0, list 1 refilled
  // (its limit follows list 0) and shown, the other lists, the check boxes.
  virtual void ShowLoadedOptions() = 0;
  // Replaces the code buffer by a copy of `code` (empty: no data).
  virtual void AssignBuffer(buffer::ByteView code) = 0;
  // Puts the project's facts into the flash page's fields.
  virtual void ShowProjectFacts(const buffer::PageFacts& facts) = 0;
  // The flash page's Save Chip Checksum box (1181).
  virtual void ShowSaveChipChecksum(bool shown, bool checked) = 0;
  // Save VQP stored the buffer as it stands.
  virtual void BufferSaved() {}
  // The Off-Line Mode button (1103).
  virtual void SetOffLineModeEnabled(bool enabled) = 0;

  // A platform error code with its system text, as the operation runner
  // shows it (owner: the main window, no caption).
  virtual void ShowSystemError(int code) = 0;
  // Busy for the Off-Line Mode dialog and its run, taken and released as
  // every adapter command takes it, so the window hears of both changes;
  // TakeBusy() is false when another command holds it.
  virtual bool TakeBusy() = 0;
  virtual void ReleaseBusy() = 0;
  // Runs OffLineMode on the worker thread from the copy of the code onwards
  // and reports its result as Update Target's result is reported. Called
  // with Busy taken by the command, which releases it once this returns.
  virtual void RunOffLineOperation() = 0;
};

// The small dialogs of the commands. nullopt / false means Cancel.
class ProjectPrompts {
 public:
  virtual ~ProjectPrompts() = default;
  // Customer string dialog (132): at most 16 characters.
  virtual std::optional<std::string> AskCustomerString() = 0;
  // Request-form question (136): three texts of at most 32 characters.
  virtual std::optional<RequestFormFields> AskRequestFormFields() = 0;
  // Request form window (142), modal; draws from `ctx` and `part`.
  virtual void ShowRequestForm(const TargetContext& ctx, const PartRecord& part) = 0;
  // Off-line mode dialog (130) over the context's off-line fields, with the
  // highest start address `maxStart`. True for OK.
  virtual bool EditOffLineSettings(TargetContext& ctx, std::uint32_t maxStart) = 0;
};

}  // namespace fq::project
