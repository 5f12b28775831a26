// The process-wide job state that the main window and the adapter operations
// share, and the worker thread that runs one long library call.
#pragma once

#include "vantic.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace fq::adapter {

// One library call on its own thread. The call's result is kept as the
// worker's exit code; whether the call has ended can be asked without
// blocking, so the UI thread can keep dispatching messages meanwhile.
// Destroying the worker waits for the call to end.
class AdapterWorker {
 public:
  // Starts `call` at once. nullptr when no thread can be created.
  // `ended`, when given, runs on the worker thread once Finished() is true,
  // so a waiting UI thread can be woken instead of polling.
  static std::unique_ptr<AdapterWorker> Start(std::function<std::int32_t()> call,
                                              std::function<void()> ended = {});
  ~AdapterWorker();
  AdapterWorker(const AdapterWorker&) = delete;
  AdapterWorker& operator=(const AdapterWorker&) = delete;

  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Blocks until the call has ended. The UI thread must not use this while
  // the library may still send it progress messages.
  void Wait();
  // The call's result; only meaningful once Finished() is true.
  std::int32_t ExitCode() const { return exitCode_; }

 private:
  AdapterWorker() = default;

  std::thread thread_;
  std::int32_t exitCode_ = 0;
  std::atomic<bool> finished_{false};
};

// The job state of FlashQuill. One instance for the whole run (Target());
// touched on the UI thread only, except `ctx` while a worker runs.
//
// Ownership and rules:
// - ctx: the one TargetContext, all zero at start. Its address goes to every
//   library call that needs a job. While WorkerThread runs, the worker's
//   library call uses it and the UI thread must not change it.
// - Busy: set by an adapter command for its whole run; a command that finds
//   it set returns at once.
// - PartList: the library's catalogue, set once at start-up; owned by the
//   library for the whole run and never freed by the program.
// - CurrentPart: the selected part inside PartList, or nullptr.
// - WorkerThread: owned by the operation runner only. Set when it starts a
//   worker, reset by it after the exit code was read; empty between
//   operations. Resetting it waits for the thread.
//
// The instance is never destroyed, so a worker still running while the
// program ends never sees its context go away.
class TargetState {
 public:
  TargetContext ctx{};
  bool Busy = false;
  const PartRecord* PartList = nullptr;
  const PartRecord* CurrentPart = nullptr;
  std::unique_ptr<AdapterWorker> WorkerThread;
};

TargetState& Target();

}  // namespace fq::adapter
