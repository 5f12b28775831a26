#include "QtMessageDispatcher.h"
#include "vq_process.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct UiWindow {
  std::vector<uint32_t> messages;
  std::vector<QThread*> threads;
  static intptr_t Proc(void* self, uint32_t message, uintptr_t, intptr_t lparam) {
    auto* w = static_cast<UiWindow*>(self);
    w->messages.push_back(message);
    w->threads.push_back(QThread::currentThread());
    return lparam * 2;
  }
};

TEST(QtMessageDispatcher, WorkerSendsAreHandledInOrderOnTheUiThread) {
  platform::QtMessageDispatcher dispatcher;
  UiWindow window;
  const vq_handle h = vqRegisterWindow(&UiWindow::Proc, &window);

  QEventLoop loop;
  std::vector<int> delivered;
  std::vector<intptr_t> results;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The progress messages a library sends while it works.
    for (uint32_t m : {0x8005u, 0x8006u, 0x8007u}) {
      intptr_t result = 0;
      delivered.push_back(vqSendMessage(h, m, 0, static_cast<intptr_t>(m & 0xF), &result));
      results.push_back(result);
    }
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // never hang the test run
  loop.exec();
  worker.join();

  EXPECT_TRUE(done);
  EXPECT_EQ(delivered, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(results, (std::vector<intptr_t>{10, 12, 14}));
  EXPECT_EQ(window.messages, (std::vector<uint32_t>{0x8005, 0x8006, 0x8007}));
  for (QThread* thread : window.threads)
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
  vqUnregisterWindow(h);
}

TEST(QtMessageDispatcher, AfterItIsGoneWorkerSendsAreDropped) {
  UiWindow window;
  const vq_handle h = vqRegisterWindow(&UiWindow::Proc, &window);
  { platform::QtMessageDispatcher dispatcher; }
  int delivered = -1;
  std::thread([&] { delivered = vqSendMessage(h, 1, 0, 0, nullptr); }).join();
  EXPECT_EQ(delivered, 0);
  EXPECT_TRUE(window.messages.empty());
  vqUnregisterWindow(h);
}

TEST(QtMessageDispatcher, WindowOfAnotherThreadIsDroppedNotRunOnTheUiThread) {
  platform::QtMessageDispatcher dispatcher;
  UiWindow window;
  std::atomic<vq_handle> h{0};
  std::atomic<bool> stop{false};
  // A window registered on a thread without an event loop of this dispatcher.
  std::thread owner([&] {
    h = vqRegisterWindow(&UiWindow::Proc, &window);
    while (!stop)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    vqUnregisterWindow(h);
  });
  while (h == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  QEventLoop loop;
  int delivered = -1;
  std::thread sender([&] {
    delivered = vqSendMessage(h, 1, 0, 0, nullptr);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  sender.join();
  stop = true;
  owner.join();
  EXPECT_EQ(delivered, 0);
  EXPECT_TRUE(window.messages.empty());
}

// A sender still queued when the dispatcher goes must be answered then, not
// left blocked for good.
TEST(QtMessageDispatcher, DestroyingRunsWhatIsQueuedSoNoSenderWaitsForever) {
  UiWindow window;
  const vq_handle h = vqRegisterWindow(&UiWindow::Proc, &window);
  auto dispatcher = std::make_unique<platform::QtMessageDispatcher>();
  std::atomic<int> delivered{-1};
  intptr_t result = 0;
  std::thread sender([&] { delivered = vqSendMessage(h, 0x8009, 0, 4, &result); });
  while (dispatcher->Queued() == 0)
    std::this_thread::yield();
  EXPECT_EQ(delivered.load(), -1);  // nobody ran the event loop

  dispatcher.reset();
  sender.join();
  // The destructor ran on the window's own thread, so the message arrived.
  EXPECT_EQ(delivered.load(), 1);
  EXPECT_EQ(result, 8);
  EXPECT_EQ(window.messages, (std::vector<uint32_t>{0x8009}));
  // The event the dispatcher had posted went with it: nothing runs twice.
  QCoreApplication::processEvents();
  EXPECT_EQ(window.messages.size(), 1u);
  vqUnregisterWindow(h);
}

}  // namespace
}  // namespace platform
