/*
 * Runs a call on its own thread and holds the process-wide job state. The thread writes to the
 * worker through a raw pointer, which stays valid because the destructor joins first.
 */
#include "TargetState.h"

#include <system_error>
#include <utility>

namespace fq::adapter {

std::unique_ptr<AdapterWorker> AdapterWorker::Start(std::function<std::int32_t()> call,
                                                    std::function<void()> ended) {
  std::unique_ptr<AdapterWorker> worker(new AdapterWorker);
  AdapterWorker* self = worker.get();
  try {
    worker->thread_ = std::thread([self, call = std::move(call), ended = std::move(ended)] {
      self->exitCode_ = call();
      // Stored after exitCode_, so a thread that sees Finished() true can read the result.
      self->finished_.store(true, std::memory_order_release);
      if (ended)
        ended();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return worker;
}

AdapterWorker::~AdapterWorker() {
  Wait();
}

void AdapterWorker::Wait() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

TargetState& Target() {
  static TargetState* const state = new TargetState;
  return *state;
}

}  // namespace fq::adapter
