/*
 * Keeps one process-wide pointer to the current message service and supplies two services that
 * open no window. Callers go through Messages(), which falls back to the silent service while the
 * pointer is null. The recording service logs each call before it takes the next prepared answer
 * from the front of a queue.
 */
#include "MessageService.h"

#include <atomic>

namespace platform {
namespace {

// Shows nothing: an Ok box is acknowledged, a question is declined and every
// file dialog is cancelled, so nothing destructive follows by default.
class SilentMessageService : public MessageService {
 public:
  MessageAnswer ShowMessage(const void*, const std::string&, const std::string&, MessageIcon,
                            MessageButtons buttons) override {
    switch (buttons) {
      case MessageButtons::OkCancel:
        return MessageAnswer::Cancel;
      case MessageButtons::YesNo:
        return MessageAnswer::No;
      case MessageButtons::Ok:
        break;
    }
    return MessageAnswer::Ok;
  }
  FileDialogResult OpenFile(const FileDialogRequest&) override { return {}; }
  FileDialogResult SaveFile(const FileDialogRequest&) override { return {}; }
  void Beep() override {}
};

SilentMessageService silentService;
std::atomic<MessageService*> installed{nullptr};

// Hands out the oldest element and removes it, so repeated calls walk the queue in order. An empty
// queue is left alone and yields `fallback`.
template <typename T>
T TakeFront(std::vector<T>& queue, T fallback) {
  if (queue.empty())
    return fallback;
  T front = std::move(queue.front());
  queue.erase(queue.begin());
  return front;
}

}  // namespace

MessageService& Messages() {
  // The acquire load pairs with the exchange in SetMessageService, so a thread that sees the
  // pointer also sees the service as it was built before being installed.
  MessageService* service = installed.load(std::memory_order_acquire);
  return service != nullptr ? *service : silentService;
}

MessageService* SetMessageService(MessageService* service) {
  // Swapping in one step yields exactly the pointer that was replaced, which ScopedMessageService
  // puts back later. Nested scopes must therefore end in reverse order.
  return installed.exchange(service, std::memory_order_acq_rel);
}

MessageAnswer RecordingMessageService::ShowMessage(const void*, const std::string& text,
                                                   const std::string& caption, MessageIcon icon,
                                                   MessageButtons buttons) {
  shown_.push_back({text, caption, icon, buttons});
  return TakeFront(answers_, MessageAnswer::Ok);
}

FileDialogResult RecordingMessageService::OpenFile(const FileDialogRequest& request) {
  openRequests_.push_back(request);
  return TakeFront(openResults_, FileDialogResult{});
}

FileDialogResult RecordingMessageService::SaveFile(const FileDialogRequest& request) {
  saveRequests_.push_back(request);
  return TakeFront(saveResults_, FileDialogResult{});
}

void RecordingMessageService::Beep() {
  ++beeps_;
}

}  // namespace platform
