#include "ConsoleMessageDispatcher.h"
#include "vq_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct Recorder {
  std::vector<uintptr_t> values;
  std::vector<uint64_t> threads;
};

intptr_t Record(void* self, uint32_t /*message*/, uintptr_t wparam, intptr_t /*lparam*/) {
  auto* recorder = static_cast<Recorder*>(self);
  recorder->values.push_back(wparam);
  recorder->threads.push_back(vqCurrentThread());
  return static_cast<intptr_t>(wparam) * 2;
}

TEST(ConsoleMessageDispatcher, WorkerMessagesArriveInOrderOnThePumpingThread) {
  platform::ConsoleMessageDispatcher dispatcher;
  Recorder recorder;
  const vq_handle window = vqRegisterWindow(&Record, &recorder);
  std::atomic<bool> finished{false};
  std::vector<intptr_t> results;

  std::thread worker([&] {
    for (uintptr_t value : {5u, 6u, 7u}) {
      intptr_t result = 0;
      if (vqSendMessage(window, 0x8005, value, 0, &result) == 1)
        results.push_back(result);
    }
    finished = true;
    dispatcher.Wake();
  });
  dispatcher.PumpUntil([&] { return finished.load(); });
  worker.join();

  EXPECT_EQ(recorder.values, (std::vector<uintptr_t>{5, 6, 7}));
  EXPECT_EQ(results, (std::vector<intptr_t>{10, 12, 14}));
  for (uint64_t thread : recorder.threads)
    EXPECT_EQ(thread, vqCurrentThread());
  vqUnregisterWindow(window);
}

// flashquill-cli waits for its worker this way; a poll would ask again and
// again and answer up to a poll interval late.
TEST(ConsoleMessageDispatcher, PumpUntilAsksAgainOnlyWhenWoken) {
  platform::ConsoleMessageDispatcher dispatcher;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    finished = true;
    dispatcher.Wake();
  });
  int asked = 0;
  dispatcher.PumpUntil([&] {
    ++asked;
    return finished.load();
  });
  worker.join();
  EXPECT_TRUE(finished.load());
  // Once before the wait and once after the wake.
  EXPECT_LE(asked, 2);
}

TEST(ConsoleMessageDispatcher, DestroyingRunsWhatIsQueuedSoNoSenderWaitsForever) {
  Recorder recorder;
  const vq_handle window = vqRegisterWindow(&Record, &recorder);
  std::atomic<int> sent{-1};
  std::thread worker;
  {
    platform::ConsoleMessageDispatcher dispatcher;
    worker = std::thread([&] { sent = vqSendMessage(window, 0x8006, 1, 0, nullptr); });
    while (dispatcher.Queued() == 0)
      std::this_thread::yield();
    EXPECT_EQ(sent.load(), -1);  // still blocked: nobody pumped
  }
  worker.join();
  // The destructor ran on the window's own thread, so the message arrived.
  EXPECT_EQ(sent.load(), 1);
  EXPECT_EQ(recorder.values, (std::vector<uintptr_t>{1}));
  vqUnregisterWindow(window);
}

}  // namespace
}  // namespace platform
