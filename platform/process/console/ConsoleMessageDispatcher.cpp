/*
 * Queues the tasks that vq_process hands over and runs them on the thread each is meant for.
 * Dispatch appends a task and signals, and PumpUntil alternates between pumping and sleeping until
 * there is a task for its thread or a wake-up. One mutex guards both the queue and the wake flag.
 */
#include "ConsoleMessageDispatcher.h"

#include "vq_process.h"

#include <utility>
#include <vector>

namespace platform {

ConsoleMessageDispatcher::ConsoleMessageDispatcher() {
  vqInstallDispatcher(&ConsoleMessageDispatcher::Dispatch, this);
}

ConsoleMessageDispatcher::~ConsoleMessageDispatcher() {
  // Uninstalling comes first: afterwards Dispatch is no longer called, so nothing can join the
  // queue once it is emptied.
  vqInstallDispatcher(nullptr, nullptr);
  // A task run on a thread other than its window's drops its message and
  // releases the sender, which is all that is left to do now.
  std::deque<Task> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    left.swap(tasks_);
  }
  for (const Task& task : left)
    task.run(task.arg);
}

void ConsoleMessageDispatcher::Dispatch(void* self, std::uint64_t thread, void (*task)(void*),
                                        void* arg) {
  auto* dispatcher = static_cast<ConsoleMessageDispatcher*>(self);
  {
    std::lock_guard<std::mutex> lock(dispatcher->mutex_);
    dispatcher->tasks_.push_back(Task{thread, task, arg});
  }
  // Wakes all waiters, since a single notification could reach a thread the task does not belong
  // to.
  dispatcher->queued_.notify_all();
}

std::size_t ConsoleMessageDispatcher::Pump() {
  const std::uint64_t self = vqCurrentThread();
  std::vector<Task> mine;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      if (it->thread == self) {
        mine.push_back(*it);
        it = tasks_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Run outside the lock: a window procedure may send messages itself.
  for (const Task& task : mine)
    task.run(task.arg);
  return mine.size();
}

std::size_t ConsoleMessageDispatcher::Queued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

void ConsoleMessageDispatcher::PumpUntil(const std::function<bool()>& done) {
  const std::uint64_t self = vqCurrentThread();
  while (true) {
    Pump();
    if (done()) {
      // Runs tasks that arrived after the previous pump, so their senders are released before
      // returning.
      Pump();
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested under the mutex, so a task or Wake() arriving since the pump is not
    // missed.
    queued_.wait(lock, [&] {
      if (woken_)
        return true;
      for (const Task& task : tasks_)
        if (task.thread == self)
          return true;
      return false;
    });
    woken_ = false;
  }
}

void ConsoleMessageDispatcher::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  queued_.notify_all();
}

}  // namespace platform
