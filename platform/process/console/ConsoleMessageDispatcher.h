// Delivers window messages sent from worker threads for programs without an
// event loop (a command line, a test): while an instance exists it is
// vq_process's dispatcher, and tasks wait in its queue until the thread they
// belong to pumps them. Senders stay blocked until then, exactly as a worker
// waits for a window's UI thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class ConsoleMessageDispatcher {
 public:
  // Installs itself as the process's dispatcher.
  ConsoleMessageDispatcher();
  // Uninstalls, then runs the tasks still queued so no sender is left waiting.
  ~ConsoleMessageDispatcher();

  ConsoleMessageDispatcher(const ConsoleMessageDispatcher&) = delete;
  ConsoleMessageDispatcher& operator=(const ConsoleMessageDispatcher&) = delete;

  // Runs the queued tasks of the calling thread; returns how many ran.
  std::size_t Pump();
  // Pumps until `done` answers true, asking it again after each new task
  // and each Wake(). Whatever makes `done` true must call Wake() after it.
  void PumpUntil(const std::function<bool()>& done);
  // Makes PumpUntil() ask `done` again; callable from any thread.
  void Wake();
  // Tasks waiting to be pumped, of every thread.
  std::size_t Queued();

 private:
  struct Task {
    std::uint64_t thread;
    void (*run)(void*);
    void* arg;
  };
  static void Dispatch(void* self, std::uint64_t thread, void (*task)(void*), void* arg);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Task> tasks_;
  bool woken_ = false;  // a Wake() that PumpUntil() has not seen yet
};

}  // namespace platform
