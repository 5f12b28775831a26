#include "QtMessageDispatcher.h"

#include "vq_process.h"

#include <QMetaObject>

namespace platform {

QtMessageDispatcher::QtMessageDispatcher(QObject* parent) : QObject(parent) {
  vqInstallDispatcher(&QtMessageDispatcher::Dispatch, this);
}

QtMessageDispatcher::~QtMessageDispatcher() {
  // Once uninstalled no thread hands over another task.
  vqInstallDispatcher(nullptr, nullptr);
  RunQueued();
}

std::size_t QtMessageDispatcher::Queued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

void QtMessageDispatcher::Dispatch(void* self, std::uint64_t, void (*task)(void*), void* arg) {
  // Windows live on the UI thread, where this object lives. A task meant for
  // another thread is still run here: vq_process then drops its message and
  // releases the sender instead of leaving it blocked.
  auto* dispatcher = static_cast<QtMessageDispatcher*>(self);
  {
    std::lock_guard<std::mutex> lock(dispatcher->mutex_);
    dispatcher->tasks_.push_back(Task{task, arg});
  }
  QMetaObject::invokeMethod(dispatcher, &QtMessageDispatcher::RunQueued, Qt::QueuedConnection);
}

void QtMessageDispatcher::RunQueued() {
  while (true) {
    Task task{};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty())
        return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    // Outside the lock: a window procedure may send messages itself.
    task.run(task.arg);
  }
}

}  // namespace platform
