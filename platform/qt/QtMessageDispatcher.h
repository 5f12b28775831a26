// Delivers window messages sent from worker threads (vqSendMessage) on the
// UI thread: while it exists it is vq_process's dispatcher, and every task
// is queued to the UI thread's event loop. A worker's blocked send completes
// as soon as the UI thread processes events, e.g. in a local QEventLoop.
#pragma once

#include <QObject>

#include <cstdint>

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

 private:
  static void Dispatch(void* self, std::uint64_t thread, void (*task)(void*), void* arg);
};

}  // namespace platform
