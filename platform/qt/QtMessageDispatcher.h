// Delivers window messages sent from worker threads (vqSendMessage) on the
// UI thread: while it exists it is vq_process's dispatcher, and every task
// is queued to the UI thread's event loop. A worker's blocked send completes
// as soon as the UI thread processes events, e.g. in a local QEventLoop.
#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {

class QtMessageDispatcher : public QObject {
  Q_OBJECT

 public:
  // Create on the UI thread; installs itself.
  explicit QtMessageDispatcher(QObject* parent = nullptr);
  // Uninstalls (cross-thread sends are dropped from then on) and runs the
  // tasks still queued, so no sender is left waiting.
  ~QtMessageDispatcher() override;

  QtMessageDispatcher(const QtMessageDispatcher&) = delete;
  QtMessageDispatcher& operator=(const QtMessageDispatcher&) = delete;

  // Tasks handed over and not yet run.
  std::size_t Queued();

 private:
  struct Task {
    void (*run)(void*);
    void* arg;
  };
  static void Dispatch(void* self, std::uint64_t thread, void (*task)(void*), void* arg);
  // Runs the tasks queued so far, in order.
  void RunQueued();

  std::mutex mutex_;
  // The tasks themselves wait here, not in the event queue: the events Qt
  // holds for this object are dropped with it, their senders never released.
  std::deque<Task> tasks_;
};

}  // namespace platform
