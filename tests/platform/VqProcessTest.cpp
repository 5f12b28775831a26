/*
 * Tests the vq block handles, thread ids and window messages, above all sends that cross threads.
 * A send from a foreign thread calls the installed dispatcher, which here only queues a task; the
 * test thread pumps the queue, the window procedure runs there, and the blocked sender then
 * returns with the result. The dispatcher is shared by the whole process, so tests that install
 * one set it back to null at the end. Most window tests therefore run windows on the test thread
 * and senders on workers.
 */
#include "vq_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A dispatcher that queues tasks until the test pumps them on its own thread.
class QueueDispatcher {
 public:
  // Holds the arguments of one Dispatch call until the pumping thread calls run(arg). A task
  // leaves the queue before it runs, so it cannot run twice.
  struct Task {
    uint64_t thread;
    void (*run)(void*);
    void* arg;
  };

  // Tasks still queued run now: each frees its message, even a dropped one.
  ~QueueDispatcher() {
    while (RunOne()) {
    }
  }

  // Static, so that its address fits the plain function pointer the installer takes; `self` is the
  // pointer given at installation. It runs on the sender's thread, so it touches only atomics and
  // members under the mutex, and leaves `threads` alone.
  static void Dispatch(void* self, uint64_t thread, void (*task)(void*), void* arg) {
    auto* d = static_cast<QueueDispatcher*>(self);
    // Read before taking the lock, so a call counts as late only if it gets here after the test
    // has set the flag.
    if (d->retired)
      ++d->callsAfterRetired;
    std::lock_guard<std::mutex> lock(d->mutex_);
    d->tasks_.push_back({thread, task, arg});
    d->queued_.notify_all();
  }

  // Waits until `count` tasks have been queued in total.
  bool WaitQueued(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts tasks already run as well as those waiting: one run and one queued satisfy a count of
    // 2. False means that ten seconds passed first.
    return queued_.wait_for(lock, std::chrono::seconds(10),
                            [&] { return tasks_.size() + ran_ >= count; });
  }

  // Runs queued tasks until `done` turns true.
  void PumpUntil(const std::atomic<bool>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // `done` is checked before each task, so tasks may be left in the queue when this returns.
    // Reaching the deadline is not reported; callers learn of it from their own checks.
    while (!done && std::chrono::steady_clock::now() < deadline) {
      if (!RunOne())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Takes the oldest task and runs it on the calling thread; false means the queue was empty. The
  // mutex is released before the task runs, because senders on other threads need it in Dispatch
  // meanwhile.
  bool RunOne() {
    Task task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty())
        return false;
      task = tasks_.front();
      tasks_.pop_front();
      // Raised under the same lock as the pop, so that WaitQueued never sees a total that is one
      // short.
      ++ran_;
    }
    // Written without the lock: only the thread that pumps may touch this vector, and the tests
    // read it on that same thread.
    threads.push_back(task.thread);
    task.run(task.arg);
    return true;
  }

  std::vector<uint64_t> threads;     // thread named by each task that ran
  std::atomic<bool> retired{false};  // set once another dispatcher replaced this one
  std::atomic<int> callsAfterRetired{0};

 private:
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Task> tasks_;
  std::size_t ran_ = 0;
};

// `thread` is the thread the procedure ran on, not the thread that sent the message.
struct Received {
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
  uint64_t thread;
};

// The return value is built from the message and lparam, so a test can tell which call a result
// came from: message 7 with lparam 3 gives 73. The vector has no lock and relies on each delivery
// happening on the window's own thread.
struct RecordingWindow {
  std::vector<Received> received;
  static intptr_t Proc(void* self, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    static_cast<RecordingWindow*>(self)->received.push_back(
        {message, wparam, lparam, vqCurrentThread()});
    return static_cast<intptr_t>(message) * 10 + lparam;
  }
};

// Installs the queueing dispatcher for each test. TearDown drains it and uninstalls it before the
// member is destroyed, so no pointer to a dead dispatcher stays installed.
class VqProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { vqInstallDispatcher(&QueueDispatcher::Dispatch, &dispatcher_); }
  void TearDown() override {
    // Every queued task must run once: it frees its message even when the
    // message is dropped.
    while (dispatcher_.RunOne()) {
    }
    vqInstallDispatcher(nullptr, nullptr);
  }
  QueueDispatcher dispatcher_;
};

// Null and 0 stand for each other in both directions. Releasing one handle must leave the other
// resolvable, and releasing a dead or unknown value must do nothing.
TEST(VqBlockHandles, ResolveReleaseAndNeverHandOutAReleasedValueAgain) {
  int a = 0, b = 0;
  EXPECT_EQ(vqBlockHandle(nullptr), 0u);
  EXPECT_EQ(vqBlockAddress(0), nullptr);

  const vq_handle ha = vqBlockHandle(&a);
  const vq_handle hb = vqBlockHandle(&b);
  ASSERT_NE(ha, 0u);
  ASSERT_NE(hb, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(vqBlockAddress(ha), &a);
  EXPECT_EQ(vqBlockAddress(hb), &b);

  vqReleaseBlockHandle(ha);
  EXPECT_EQ(vqBlockAddress(ha), nullptr);
  EXPECT_EQ(vqBlockAddress(hb), &b);
  vqReleaseBlockHandle(ha);      // twice: ignored
  vqReleaseBlockHandle(999999);  // unknown: ignored

  // The same address is issued again and again, which would tempt an allocator that reuses values;
  // neither the released `ha` nor the live `hb` may come back.
  for (int i = 0; i < 1000; ++i) {
    const vq_handle h = vqBlockHandle(&a);
    ASSERT_NE(h, ha);
    ASSERT_NE(h, hb);
    vqReleaseBlockHandle(h);
  }
  vqReleaseBlockHandle(hb);
}

TEST(VqBlockHandles, ConcurrentIssuesAreUnique) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  // Sized before the threads start, so the outer vector never moves and each thread appends only
  // to its own inner vector. That is why no lock is needed.
  std::vector<std::vector<vq_handle>> issued(kThreads);
  std::vector<int> blocks(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        issued[t].push_back(vqBlockHandle(&blocks[t]));
    });
  }
  for (auto& thread : threads)
    thread.join();
  std::set<vq_handle> all;
  for (int t = 0; t < kThreads; ++t) {
    for (vq_handle h : issued[t]) {
      EXPECT_EQ(vqBlockAddress(h), &blocks[t]);
      all.insert(h);
    }
  }
  // The set swallows duplicates, so 4 * 2000 = 8000 entries prove that each call gave a fresh
  // value, even for the 2000 calls that named the same block.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(all.count(0), 0u);
  for (vq_handle h : all)
    vqReleaseBlockHandle(h);
}

TEST(VqBlockHandles, WindowHandlesAreNotBlocks) {
  RecordingWindow window;
  const vq_handle h = vqRegisterWindow(&RecordingWindow::Proc, &window);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(vqBlockAddress(h), nullptr);
  vqUnregisterWindow(h);
}

TEST(VqThreads, IdsDifferPerThreadAndStayFixed) {
  const uint64_t mine = vqCurrentThread();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(vqCurrentThread(), mine);
  uint64_t other = 0;
  // The join comes before `other` is read, so the write is finished and visible to this thread.
  std::thread([&] { other = vqCurrentThread(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
}

// A return of 1 means delivered, and the procedure's own result comes back through the pointer: 7
// * 10 + 3 = 73. The second send shows that a null result pointer is allowed.
TEST_F(VqProcessTest, SendOnTheWindowsThreadIsADirectCall) {
  RecordingWindow window;
  const vq_handle h = vqRegisterWindow(&RecordingWindow::Proc, &window);
  intptr_t result = 0;
  EXPECT_EQ(vqSendMessage(h, 7, 11, 3, &result), 1);
  EXPECT_EQ(result, 73);
  EXPECT_EQ(vqSendMessage(h, 8, 0, 0, nullptr), 1);
  ASSERT_EQ(window.received.size(), 2u);
  EXPECT_EQ(window.received[0].message, 7u);
  EXPECT_EQ(window.received[0].wparam, 11u);
  EXPECT_EQ(window.received[0].lparam, 3);
  EXPECT_EQ(window.received[0].thread, vqCurrentThread());
  EXPECT_TRUE(dispatcher_.threads.empty()) << "a same-thread send must not be dispatched";
  vqUnregisterWindow(h);
}

// Each send blocks until its task has been pumped, so the worker has at most one message in the
// queue. The results follow from the procedure: 1 * 10 + 1 = 11, then 22 and 33.
TEST_F(VqProcessTest, CrossThreadSendRunsOnTheWindowsThreadAndBlocksTheSender) {
  RecordingWindow window;
  const vq_handle h = vqRegisterWindow(&RecordingWindow::Proc, &window);
  std::atomic<bool> done{false};
  std::vector<int> sent;
  std::vector<intptr_t> results;
  std::thread worker([&] {
    for (uint32_t m = 1; m <= 3; ++m) {
      // No message here yields -1, so a result that was never written would show.
      intptr_t result = -1;
      sent.push_back(vqSendMessage(h, m, m + 100, static_cast<intptr_t>(m), &result));
      // The procedure has already run when the send returns.
      results.push_back(result);
    }
    // Set after the last send has returned; setting it earlier could stop the pump while the
    // worker still waits.
    done = true;
  });
  dispatcher_.PumpUntil(done);
  worker.join();

  EXPECT_EQ(sent, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(results, (std::vector<intptr_t>{11, 22, 33}));
  ASSERT_EQ(window.received.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(window.received[i].message, i + 1);
    EXPECT_EQ(window.received[i].wparam, i + 101);
    EXPECT_EQ(window.received[i].thread, vqCurrentThread());
  }
  EXPECT_EQ(dispatcher_.threads, (std::vector<uint64_t>(3, vqCurrentThread())));
  vqUnregisterWindow(h);
}

// SetUp has installed a dispatcher, so it is taken out first. With no way to reach the window's
// thread the send returns 0 and leaves the caller's result at 5.
TEST_F(VqProcessTest, WithoutDispatcherCrossThreadSendsAreDropped) {
  vqInstallDispatcher(nullptr, nullptr);
  RecordingWindow window;
  const vq_handle h = vqRegisterWindow(&RecordingWindow::Proc, &window);
  // launch::async forces a second thread. A deferred call would run inside get() on the window's
  // own thread and become a direct send.
  auto sent = std::async(std::launch::async, [&] {
    intptr_t result = 5;
    const int rc = vqSendMessage(h, 1, 0, 0, &result);
    return std::make_pair(rc, result);
  });
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(sent.get(), std::make_pair(0, intptr_t{5}));
  EXPECT_TRUE(window.received.empty());
  vqUnregisterWindow(h);
}

TEST_F(VqProcessTest, MessagesToUnregisteredHandlesAreDroppedWithoutWaiting) {
  RecordingWindow window;
  const vq_handle h = vqRegisterWindow(&RecordingWindow::Proc, &window);
  vqUnregisterWindow(h);
  vqUnregisterWindow(h);  // twice: ignored

  EXPECT_EQ(vqSendMessage(h, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(vqSendMessage(0, 1, 0, 0, nullptr), 0);
  // Nothing pumps the queue here, so the future can be ready in time only if the send did not wait
  // for a task.
  auto sent = std::async(std::launch::async, [&] { return vqSendMessage(h, 2, 0, 0, nullptr); });
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(sent.get(), 0);
  EXPECT_TRUE(window.received.empty());
  EXPECT_FALSE(dispatcher_.RunOne()) << "nothing may be queued for a dropped message";

  // A new window never gets the old handle back.
  const vq_handle again = vqRegisterWindow(&RecordingWindow::Proc, &window);
  EXPECT_NE(again, h);
  vqUnregisterWindow(again);
}

// The order matters: the message must be queued and its sender seen waiting before the window
// goes, or the test would only repeat the case of a dead handle.
TEST_F(VqProcessTest, UnregisteringReleasesASenderWaitingOnAQueuedMessage) {
  RecordingWindow window;
  const vq_handle h = vqRegisterWindow(&RecordingWindow::Proc, &window);
  auto sent = std::async(std::launch::async, [&] {
    intptr_t result = 5;
    const int rc = vqSendMessage(h, 1, 0, 0, &result);
    return std::make_pair(rc, result);
  });
  ASSERT_TRUE(dispatcher_.WaitQueued(1));
  EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
      << "the sender must wait while its message is queued";

  // This call alone wakes the sender, with 0 and its result untouched. The task is still queued at
  // that point, so its message has to outlive the send that created it.
  vqUnregisterWindow(h);
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(sent.get(), std::make_pair(0, intptr_t{5}));

  // The queued task still runs later; it must drop the message.
  EXPECT_TRUE(dispatcher_.RunOne());
  EXPECT_TRUE(window.received.empty());
}

TEST_F(VqProcessTest, QueuedTaskForAWindowGoneBeforeItRunsDropsTheMessage) {
  // The dispatcher runs the task after the window was unregistered and a
  // new window registered: the message must not reach the new one.
  RecordingWindow first, second;
  const vq_handle h = vqRegisterWindow(&RecordingWindow::Proc, &first);
  std::atomic<bool> done{false};
  // A plain int is enough, because the worker writes it and this thread reads it only after the
  // join.
  int rc = -1;
  std::thread worker([&] {
    rc = vqSendMessage(h, 1, 0, 0, nullptr);
    done = true;
  });
  ASSERT_TRUE(dispatcher_.WaitQueued(1));
  vqUnregisterWindow(h);
  const vq_handle other = vqRegisterWindow(&RecordingWindow::Proc, &second);
  dispatcher_.PumpUntil(done);
  worker.join();
  // Unregistering released the sender at once; the task may still be queued.
  while (dispatcher_.RunOne()) {
  }
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(first.received.empty());
  EXPECT_TRUE(second.received.empty());
  vqUnregisterWindow(other);
}

// The task does run, yet the send returns 0: delivery needs the window's own thread, not just any
// thread that runs the task. There is no fixture here, so the test must uninstall its dispatcher
// itself.
TEST(VqDispatch, TaskRunOnTheWrongThreadDropsTheMessage) {
  // A faulty dispatcher that runs tasks inline on the sender's thread.
  struct Inline {
    static void Dispatch(void*, uint64_t, void (*task)(void*), void* arg) { task(arg); }
  };
  vqInstallDispatcher(&Inline::Dispatch, nullptr);
  RecordingWindow window;
  const vq_handle h = vqRegisterWindow(&RecordingWindow::Proc, &window);
  auto sent = std::async(std::launch::async, [&] { return vqSendMessage(h, 1, 0, 0, nullptr); });
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(sent.get(), 0);
  EXPECT_TRUE(window.received.empty());
  vqUnregisterWindow(h);
  vqInstallDispatcher(nullptr, nullptr);
}

// Swaps dispatchers while two workers are sending. A worker blocks on each send, so at most two
// tasks wait at once, and after the swap they can be split between the two queues.
TEST(VqDispatch, ReplacedDispatcherIsNoLongerCalledAndItsTasksStillDeliver) {
  auto first = std::make_unique<QueueDispatcher>();
  QueueDispatcher second;
  vqInstallDispatcher(&QueueDispatcher::Dispatch, first.get());
  RecordingWindow window;
  const vq_handle h = vqRegisterWindow(&RecordingWindow::Proc, &window);
  constexpr int kWorkers = 2;
  constexpr int kEach = 200;
  // Adds up the return values of the sends, so each delivered message counts 1 and a dropped one
  // 0.
  std::atomic<int> delivered{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i)
        delivered += vqSendMessage(h, 1, 0, 0, nullptr);
      ++finished;
    });
  }
  // Both workers have sent by now, so the swap below happens in the middle of the traffic.
  ASSERT_TRUE(first->WaitQueued(kWorkers));
  for (int i = 0; i < 20; ++i)
    first->RunOne();
  vqInstallDispatcher(&QueueDispatcher::Dispatch, &second);
  // Set only after the install call has returned. The count stays 0 only if no sender still enters
  // the old dispatcher after that.
  first->retired = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (finished < kWorkers && std::chrono::steady_clock::now() < deadline) {
    // Both queues are pumped in each round. A task left in the first one would keep its sender
    // blocked, and that worker would never finish.
    const bool ranFirst = first->RunOne();
    const bool ranSecond = second.RunOne();
    if (!ranFirst && !ranSecond)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  for (auto& worker : workers)
    worker.join();
  EXPECT_EQ(first->callsAfterRetired.load(), 0);
  EXPECT_EQ(delivered.load(), kWorkers * kEach);
  EXPECT_EQ(window.received.size(), static_cast<std::size_t>(kWorkers * kEach));
  // Its destructor runs whatever is still queued, so it goes while the window is still registered.
  first.reset();
  vqUnregisterWindow(h);
  vqInstallDispatcher(nullptr, nullptr);
}

// Message 1 sends message 2 from inside the procedure, making two calls; message 3 unregisters the
// window from within its own call, which still reports 1. The next send returns 0 and the count
// stays at 3. The library therefore cannot hold a lock during the procedure that these nested
// calls would wait for.
TEST_F(VqProcessTest, ProcedureMaySendToItselfAndUnregisterDuringADirectCall) {
  struct SelfWindow {
    vq_handle handle = 0;
    int calls = 0;
    static intptr_t Proc(void* self, uint32_t message, uintptr_t, intptr_t) {
      auto* w = static_cast<SelfWindow*>(self);
      ++w->calls;
      if (message == 1)
        vqSendMessage(w->handle, 2, 0, 0, nullptr);
      if (message == 3)
        vqUnregisterWindow(w->handle);
      return 0;
    }
  } window;
  // The handle must be stored before the first message, because the procedure reads it from the
  // object.
  window.handle = vqRegisterWindow(&SelfWindow::Proc, &window);
  EXPECT_EQ(vqSendMessage(window.handle, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(window.calls, 2);
  EXPECT_EQ(vqSendMessage(window.handle, 3, 0, 0, nullptr), 1);
  EXPECT_EQ(vqSendMessage(window.handle, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(window.calls, 3);
}

}  // namespace
}  // namespace platform
