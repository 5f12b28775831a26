#include "QtMessageDispatcher.h"

#include "vq_process.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

namespace platform {

QtMessageDispatcher::QtMessageDispatcher(QObject* parent) : QObject(parent) {
  vqInstallDispatcher(&QtMessageDispatcher::Dispatch, this);
}

QtMessageDispatcher::~QtMessageDispatcher() {
  vqInstallDispatcher(nullptr, nullptr);
}

void QtMessageDispatcher::Dispatch(void* self, std::uint64_t, void (*task)(void*), void* arg) {
  // Windows live on the UI thread, where this object lives. A task meant for
  // another thread is still run here: vq_process then drops its message and
  // releases the sender instead of leaving it blocked.
  QMetaObject::invokeMethod(
      static_cast<QtMessageDispatcher*>(self), [task, arg] { task(arg); }, Qt::QueuedConnection);
}

}  // namespace platform
