// The adapter commands: Update Target and Off-Line Mode on a worker thread,
// Check ID and Read Chip Checksum on the UI thread unless the window asks for
// them on the worker too (a GDB server may take seconds to answer), each
// reporting its result through the message service.
//
// Guarantees:
//  - only one adapter command runs at a time: a command that finds Busy set
//    returns at once, shows nothing and reports false;
//  - a worker operation hands the library a copy of the code buffer (zero
//    filled to codeSize) that lives exactly as long as the call, and the
//    worker is waited for and joined before the copy is released and Busy
//    cleared; it is never abandoned while it runs;
//  - every command that ran, passed or failed, hands the window one
//    RunOutcome before its result box is shown; a refused one hands none;
//  - the window learns of every Busy change (to hold back the controls that
//    would change the target context) and does the waiting itself, so it can
//    keep dispatching its messages meanwhile.
#pragma once

#include "RunOutcome.h"
#include "TargetState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace fq::job {

struct UserMessage;

// Status pane texts of the library's status message: 0 nothing,
// 1 "Programming Code", 2 "Verifying Code"; other values leave the pane.
std::optional<std::string> StatusPaneText(std::intptr_t value);

class OperationRunner {
 public:
  enum class Operation { UpdateTarget, OffLineMode };

  // What the runner needs from the window; every member may be left empty.
  struct Window {
    const void* owner = nullptr;     // owner of the message boxes
    std::uint32_t notifyWindow = 0;  // receives the library's progress messages
    std::string appName;             // caption of the result boxes
    // The code buffer's bytes; empty while there is no code.
    std::function<std::span<const std::uint8_t>()> codeBuffer;
    std::function<void(bool busy)> busyChanged;
    // Called once the worker runs, before waiting (progress bar range 0..100).
    std::function<void()> workerStarted;
    // Called on the worker thread once the worker has finished, to wake the
    // waiting window.
    std::function<void()> workerEnded;
    // Returns once the worker has finished, dispatching the window's messages
    // meanwhile. Without it the runner blocks until the worker ends.
    std::function<void(const adapter::AdapterWorker&)> waitForWorker;
    // Asked as Check ID or Read Chip Checksum starts: true runs it on the
    // worker like Update Target. Empty: on the calling thread.
    std::function<bool()> probesOnWorker;
    // Called on the calling thread once per command that ran, while Busy is
    // still held and before the result box.
    std::function<void(const RunOutcome&)> runFinished;
  };

  explicit OperationRunner(adapter::TargetState& state) : state_(state) {}

  Window window_;

  bool RunWorkerOperation(Operation operation);
  // Busy for a command that holds it longer than its run: Off-Line Mode
  // keeps the record from changing while its dialog is open. TakeBusy()
  // returns false when another command holds it; the window learns of both
  // changes as for any other command.
  bool TakeBusy();
  void ReleaseBusy();
  // The worker run of a command that holds Busy through TakeBusy().
  void RunWorkerOperationHeld(Operation operation) { RunWorker(operation); }
  bool CheckId();
  bool ReadChipChecksum();

 private:
  void RunWorker(Operation operation);
  // Runs `call` on the worker thread and waits for it as the window asks;
  // nullopt when no thread could be started.
  std::optional<std::int32_t> RunOnWorker(std::function<std::int32_t()> call);
  // Check ID and Read Chip Checksum: takes Busy, makes the library `call`
  // where the window wants it, timed, and finishes with its outcome and box;
  // `answered` fills in the outcome of a call that returned 0 and gives its
  // box. False when another command holds Busy.
  bool RunProbe(RunCommand command, const std::function<std::int32_t()>& call,
                const std::function<UserMessage(RunOutcome&)>& answered);
  std::string PartName() const;
  // Hands `outcome` to the window and shows `message`, in that order.
  void Finish(RunOutcome outcome, const std::optional<UserMessage>& message);

  adapter::TargetState& state_;
};

}  // namespace fq::job
