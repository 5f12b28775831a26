/*
 * Runs the adapter's library calls one at a time under the shared Busy flag and turns each run
 * into one RunOutcome and at most one message box. Update Target and Off-Line Mode pass through
 * RunWorker(), which lends the library a copy of the code for the length of the call. The two
 * probes pass through RunProbe(), which takes both the call and the decoding of its answer as
 * functions. Both paths time the call and end in Finish(), and Busy is released only after
 * Finish() has returned.
 */
#include "OperationRunner.h"

#include "Adapter.h"
#include "CodeCopy.h"
#include "PartContext.h"
#include "ResultMessages.h"

#include <cerrno>
#include <chrono>

namespace fq::job {
namespace {

// Times one library call.
class Stopwatch {
 public:
  std::int64_t ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

std::optional<std::string> StatusPaneText(std::intptr_t value) {
  switch (value) {
    case VANTIC_STATUS_NONE:
      return std::string();
    case VANTIC_STATUS_PROGRAMMING:
      return std::string("Programming Code");
    case VANTIC_STATUS_VERIFYING:
      return std::string("Verifying Code");
    default:
      return std::nullopt;
  }
}

// The test and the set are separate steps, so this relies on its callers sharing one thread. The
// flag changes before the callback, so a handler that reads Busy sees the new state.
bool OperationRunner::TakeBusy() {
  if (state_.Busy) {
    return false;
  }
  state_.Busy = true;
  if (window_.busyChanged) {
    window_.busyChanged(true);
  }
  return true;
}

void OperationRunner::ReleaseBusy() {
  state_.Busy = false;
  if (window_.busyChanged) {
    window_.busyChanged(false);
  }
}

std::string OperationRunner::PartName() const {
  return state_.CurrentPart != nullptr ? fq::parts::PartDisplayName(*state_.CurrentPart)
                                       : std::string();
}

bool OperationRunner::RunWorkerOperation(Operation operation) {
  if (!TakeBusy()) {
    return false;
  }
  RunWorker(operation);
  ReleaseBusy();
  return true;
}

// Expects Busy to be held already and leaves its release to the caller, on the early returns too.
void OperationRunner::RunWorker(Operation operation) {
  TargetContext& ctx = state_.ctx;
  RunOutcome outcome;
  outcome.command =
      operation == Operation::UpdateTarget ? RunCommand::Program : RunCommand::OffLine;
  outcome.codeSize = ctx.codeSize;
  const std::span<const std::uint8_t> code =
      window_.codeBuffer ? window_.codeBuffer() : std::span<const std::uint8_t>();
  // Must outlive the worker: it is a local of this function, and RunOnWorker() returns only after
  // the thread has been waited for.
  adapter::CodeCopy copy(ctx, code);
  if (!copy.ok()) {
    // The library must never see a job whose code is missing.
    outcome.resultCode = ENOMEM;
    Finish(std::move(outcome), SystemErrorMessage(ENOMEM, ""));
    return;
  }
  // The worker reads the context through a pointer, so this has to be set before the thread
  // starts.
  ctx.notifyWindow = window_.notifyWindow;
  TargetContext* job = &ctx;
  const Stopwatch watch;
  const std::optional<std::int32_t> result = RunOnWorker([job, operation] {
    const adapter::AdapterApi& api = adapter::Adapter();
    return operation == Operation::UpdateTarget ? api.UpdateTarget(job) : api.OffLineMode(job);
  });
  outcome.durationMs = watch.ElapsedMs();
  if (!result) {
    // No thread could be started; nothing is shown, as before a run.
    outcome.resultCode = EAGAIN;
    Finish(std::move(outcome), std::nullopt);
    return;
  }
  outcome.resultCode = *result;
  // A run with codeSize 0 can pass as well, but it has no image, so chipChecksum then stays empty.
  outcome.passed = *result == 0;
  // The verified chip now holds the image, whose checksum the job knows.
  if (outcome.passed && operation == Operation::UpdateTarget && outcome.codeSize != 0)
    outcome.chipChecksum = ctx.chipChecksum;
  // The message is built from *result and not from outcome, because outcome may already be moved
  // from when the second argument is evaluated.
  Finish(std::move(outcome),
         ResultMessage(*result, PartName(), window_.appName,
                       operation == Operation::OffLineMode ? texts::kMsgOffLineModeOk
                                                           : texts::kMsgUpdateTargetOk));
}

void OperationRunner::Finish(RunOutcome outcome, const std::optional<UserMessage>& message) {
  if (message)
    outcome.resultText = message->text;
  if (window_.runFinished)
    window_.runFinished(outcome);
  if (message)
    ShowUserMessage(window_.owner, *message);
}

std::optional<std::int32_t> OperationRunner::RunOnWorker(std::function<std::int32_t()> call) {
  state_.WorkerThread = adapter::AdapterWorker::Start(std::move(call), window_.workerEnded);
  if (!state_.WorkerThread) {
    return std::nullopt;
  }
  if (window_.workerStarted) {
    window_.workerStarted();
  }
  if (window_.waitForWorker) {
    window_.waitForWorker(*state_.WorkerThread);
  }
  // Needed even after waitForWorker, which may be empty. The exit code is read only once the
  // thread has ended, and it is copied out before reset() destroys the worker.
  state_.WorkerThread->Wait();
  const std::int32_t result = state_.WorkerThread->ExitCode();
  state_.WorkerThread.reset();
  return result;
}

bool OperationRunner::RunProbe(RunCommand command, const std::function<std::int32_t()>& call,
                               const std::function<UserMessage(RunOutcome&)>& answered) {
  if (!TakeBusy()) {
    return false;
  }
  RunOutcome outcome;
  outcome.command = command;
  outcome.codeSize = state_.ctx.codeSize;
  const Stopwatch watch;
  // Only the worker branch can give nullopt; a call made directly always yields a value.
  const std::optional<std::int32_t> result = window_.probesOnWorker && window_.probesOnWorker()
                                                 ? RunOnWorker(call)
                                                 : std::optional<std::int32_t>(call());
  outcome.durationMs = watch.ElapsedMs();
  if (!result) {
    outcome.resultCode = EAGAIN;
    Finish(std::move(outcome), SystemErrorMessage(EAGAIN, ""));
  } else if (*result == 0) {
    // answered() writes into outcome, so it has to finish before outcome is moved into Finish().
    const UserMessage message = answered(outcome);
    Finish(std::move(outcome), message);
  } else {
    outcome.resultCode = *result;
    Finish(std::move(outcome), ResultMessage(*result, PartName(), window_.appName));
  }
  ReleaseBusy();
  return true;
}

// Two results are kept apart: the call's return value tells whether the check was carried out, and
// answer tells what it found. The lambdas may capture answer by reference because RunProbe()
// returns only after the call has ended. If the library returned 0 without writing an answer, the
// initial -1 would count as not passed and show the unexpected error text.
bool OperationRunner::CheckId() {
  std::int32_t answer = -1;
  TargetContext* ctx = &state_.ctx;
  return RunProbe(
      RunCommand::CheckId,
      [ctx, &answer] { return adapter::Adapter().CheckDeviceID(ctx, &answer); },
      [this, &answer](RunOutcome& outcome) {
        outcome.resultCode = answer;
        outcome.passed = answer == 0;
        return CheckIdMessage(answer, PartName());
      });
}

bool OperationRunner::ReadChipChecksum() {
  std::int32_t value = 0;
  TargetContext* ctx = &state_.ctx;
  return RunProbe(
      RunCommand::ReadChecksum,
      [ctx, &value] { return adapter::Adapter().ReadChecksum(ctx, &value); },
      [&value](RunOutcome& outcome) {
        outcome.passed = true;
        // Keeps the low 16 bits, as the box does: 0x1ABCD is recorded as 0xABCD.
        outcome.chipChecksum =
            static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
        return ChipChecksumMessage(value);
      });
}

}  // namespace fq::job
