// Process-wide handle registry and window-message delivery behind the C API
// of vq_process.h. One instance per process: FlashQuill and the adapter
// library both link this shared library, so a handle issued on one side is
// resolved on the other.
#include "vq_process.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace {

// Handles come from one increasing counter that skips 0 and any value still
// in use, so a released handle is not handed out again until the counter has
// wrapped around 2^32 values.
class HandleCounter {
 public:
  template <typename InUse>
  vq_handle Next(InUse inUse) {
    for (;;) {
      vq_handle h = next_++;
      if (h != 0 && !inUse(h))
        return h;
    }
  }

 private:
  vq_handle next_ = 1;
};

// One cross-thread send waiting for its window's thread.
struct PendingSend {
  vq_handle window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;

  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;  // the sender may return
  bool ran = false;   // the procedure ran
  std::intptr_t result = 0;

  void Finish(bool didRun, std::intptr_t value) {
    std::lock_guard<std::mutex> lock(mutex);
    if (done)
      return;
    done = true;
    ran = didRun;
    result = value;
    doneChanged.notify_all();
  }
};

struct Window {
  vq_window_proc proc = nullptr;
  void* self = nullptr;
  std::uint64_t thread = 0;
  // Sends queued to this window and not yet handled; unregistering releases
  // their senders at once, whether or not the dispatcher ever runs the task.
  std::vector<std::shared_ptr<PendingSend>> pending;
};

struct Registry {
  std::mutex mutex;
  HandleCounter counter;
  std::unordered_map<vq_handle, void*> blocks;
  std::unordered_map<vq_handle, Window> windows;
  // Senders call the dispatcher under a shared lock; installing takes it
  // exclusively, so once vqInstallDispatcher() returns, no thread still
  // calls the dispatcher it replaced (which may then be destroyed).
  std::shared_mutex dispatchMutex;
  vq_dispatch_fn dispatch = nullptr;
  void* dispatcher = nullptr;

  bool InUse(vq_handle h) const { return blocks.count(h) != 0 || windows.count(h) != 0; }
  vq_handle NewHandle() {
    return counter.Next([this](vq_handle h) { return InUse(h); });
  }
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: threads may outlive exit
  return *registry;
}

void ForgetPending(Window& window, const PendingSend* send) {
  auto& list = window.pending;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == send) {
      list.erase(it);
      return;
    }
  }
}

// Runs on the window's thread, handed over by the dispatcher.
void RunPendingSend(void* arg) {
  std::unique_ptr<std::shared_ptr<PendingSend>> holder(
      static_cast<std::shared_ptr<PendingSend>*>(arg));
  PendingSend& send = **holder;
  Registry& registry = TheRegistry();
  vq_window_proc proc = nullptr;
  void* self = nullptr;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.windows.find(send.window);
    // A dispatcher that runs the task on another thread than the window's
    // gets the message dropped rather than delivered on the wrong thread.
    if (it != registry.windows.end()) {
      ForgetPending(it->second, &send);
      if (it->second.thread == vqCurrentThread()) {
        proc = it->second.proc;
        self = it->second.self;
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(send.mutex);
    if (send.done)
      return;  // dropped by unregistering
  }
  if (proc == nullptr) {
    send.Finish(false, 0);
    return;
  }
  std::intptr_t value = proc(self, send.message, send.wparam, send.lparam);
  send.Finish(true, value);
}

std::atomic<std::uint64_t> nextThreadId{1};

// Runs `body`, turning an allocation failure into `failed`: nothing may be
// thrown through the C interface.
template <typename T, typename Body>
T NoThrow(T failed, Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return failed;
  }
}

}  // namespace

extern "C" {

vq_handle vqBlockHandle(void* address) {
  if (address == nullptr)
    return 0;
  return NoThrow<vq_handle>(0, [&] {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    vq_handle h = registry.NewHandle();
    registry.blocks.emplace(h, address);
    return h;
  });
}

void* vqBlockAddress(vq_handle handle) {
  if (handle == 0)
    return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.blocks.find(handle);
  return it == registry.blocks.end() ? nullptr : it->second;
}

void vqReleaseBlockHandle(vq_handle handle) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.blocks.erase(handle);
}

vq_handle vqRegisterWindow(vq_window_proc proc, void* self) {
  if (proc == nullptr)
    return 0;
  return NoThrow<vq_handle>(0, [&] {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    vq_handle h = registry.NewHandle();
    Window window;
    window.proc = proc;
    window.self = self;
    window.thread = vqCurrentThread();
    registry.windows.emplace(h, std::move(window));
    return h;
  });
}

void vqUnregisterWindow(vq_handle window) {
  Registry& registry = TheRegistry();
  std::vector<std::shared_ptr<PendingSend>> pending;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.windows.find(window);
    if (it == registry.windows.end())
      return;
    pending = std::move(it->second.pending);
    registry.windows.erase(it);
  }
  for (auto& send : pending)
    send->Finish(false, 0);
}

int vqSendMessage(vq_handle window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                  intptr_t* result) {
  if (window == 0)
    return 0;
  Registry& registry = TheRegistry();
  const std::uint64_t current = vqCurrentThread();
  std::shared_ptr<PendingSend> send;
  std::shared_lock<std::shared_mutex> dispatching(registry.dispatchMutex);
  {
    std::unique_lock<std::mutex> lock(registry.mutex);
    auto it = registry.windows.find(window);
    if (it == registry.windows.end())
      return 0;
    if (it->second.thread == current) {
      vq_window_proc proc = it->second.proc;
      void* self = it->second.self;
      lock.unlock();
      dispatching.unlock();
      std::intptr_t value = proc(self, message, wparam, lparam);
      if (result != nullptr)
        *result = value;
      return 1;
    }
    if (registry.dispatch == nullptr)
      return 0;
    // Out of memory: the message is dropped, as when nothing can deliver it.
    std::shared_ptr<PendingSend>* task = nullptr;
    try {
      send = std::make_shared<PendingSend>();
      it->second.pending.push_back(send);
      task = new std::shared_ptr<PendingSend>(send);
    } catch (const std::bad_alloc&) {
      if (send)
        ForgetPending(it->second, send.get());
      return 0;
    }
    send->window = window;
    send->message = message;
    send->wparam = wparam;
    send->lparam = lparam;
    const std::uint64_t thread = it->second.thread;
    lock.unlock();
    registry.dispatch(registry.dispatcher, thread, &RunPendingSend, task);
  }
  dispatching.unlock();

  std::unique_lock<std::mutex> wait(send->mutex);
  send->doneChanged.wait(wait, [&] { return send->done; });
  if (!send->ran)
    return 0;
  if (result != nullptr)
    *result = send->result;
  return 1;
}

void vqInstallDispatcher(vq_dispatch_fn dispatch, void* dispatcher) {
  Registry& registry = TheRegistry();
  std::unique_lock<std::shared_mutex> exclusive(registry.dispatchMutex);
  registry.dispatch = dispatch;
  registry.dispatcher = dispatch == nullptr ? nullptr : dispatcher;
}

uint64_t vqCurrentThread(void) {
  thread_local const std::uint64_t id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
  return id;
}

}  // extern "C"
