#include "OperationRunner.h"

#include "Adapter.h"
#include "CodeCopy.h"
#include "PartContext.h"
#include "ResultMessages.h"

#include <cerrno>

namespace fq::job {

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

void OperationRunner::RunWorker(Operation operation) {
  {
    TargetContext& ctx = state_.ctx;
    const std::span<const std::uint8_t> code =
        window_.codeBuffer ? window_.codeBuffer() : std::span<const std::uint8_t>();
    adapter::CodeCopy copy(ctx, code);
    if (!copy.ok()) {
      // The library must never see a job whose code is missing.
      ShowSystemError(window_.owner, "", ENOMEM);
    } else {
      ctx.notifyWindow = window_.notifyWindow;
      TargetContext* job = &ctx;
      const std::optional<std::int32_t> result = RunOnWorker([job, operation] {
        const adapter::AdapterApi& api = adapter::Adapter();
        return operation == Operation::UpdateTarget ? api.UpdateTarget(job) : api.OffLineMode(job);
      });
      if (result) {
        ReportResult(window_.owner, *result, PartName(), window_.appName,
                     operation == Operation::OffLineMode ? texts::kMsgOffLineModeOk
                                                         : texts::kMsgUpdateTargetOk);
      }
    }
  }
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
  state_.WorkerThread->Wait();
  const std::int32_t result = state_.WorkerThread->ExitCode();
  state_.WorkerThread.reset();
  return result;
}

std::optional<std::int32_t> OperationRunner::RunProbe(std::function<std::int32_t()> call) {
  if (!window_.probesOnWorker || !window_.probesOnWorker()) {
    return call();
  }
  const std::optional<std::int32_t> result = RunOnWorker(std::move(call));
  if (!result) {
    ShowSystemError(window_.owner, "", EAGAIN);
  }
  return result;
}

bool OperationRunner::CheckId() {
  if (!TakeBusy()) {
    return false;
  }
  std::int32_t answer = -1;
  TargetContext* ctx = &state_.ctx;
  const std::optional<std::int32_t> result =
      RunProbe([ctx, &answer] { return adapter::Adapter().CheckDeviceID(ctx, &answer); });
  if (result == 0) {
    ShowUserMessage(window_.owner, CheckIdMessage(answer, PartName()));
  } else if (result) {
    ReportResult(window_.owner, *result, PartName(), window_.appName);
  }
  ReleaseBusy();
  return true;
}

bool OperationRunner::ReadChipChecksum() {
  if (!TakeBusy()) {
    return false;
  }
  std::int32_t value = 0;
  TargetContext* ctx = &state_.ctx;
  const std::optional<std::int32_t> result =
      RunProbe([ctx, &value] { return adapter::Adapter().ReadChecksum(ctx, &value); });
  if (result == 0) {
    ShowUserMessage(window_.owner, ChipChecksumMessage(value));
  } else if (result) {
    ReportResult(window_.owner, *result, PartName(), window_.appName);
  }
  ReleaseBusy();
  return true;
}

}  // namespace fq::job
