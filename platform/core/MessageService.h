// Message boxes, open/save file dialogs and the error beep behind one small
// service, so that every message of the programs can be checked in tests.
// FlashQuill installs the Qt implementation at start-up; tests install a
// RecordingMessageService. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class MessageIcon { None, Information, Warning, Error, Stop };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FileFilter {
  std::string label;     // "Bin Format(*.bin)"
  std::string patterns;  // "*.bin;*.hex"
};

struct FileDialogRequest {
  const void* owner = nullptr;  // the owning window (a QWidget* in the Qt service)
  std::string initialPath;      // preset file name or folder
  std::vector<FileFilter> filters;
  int filterIndex = 0;            // 1-based filter to start on; 0 starts on the first
  std::string defaultSuffix;      // without the dot, "bin"
  bool mustExist = false;         // open: only an existing file can be chosen
  bool confirmOverwrite = false;  // save: ask before replacing a file
};

struct FileDialogResult {
  bool accepted = false;
  std::string path;     // the chosen file, absolute
  int filterIndex = 0;  // 1-based filter the user ended on
};

class MessageService {
 public:
  virtual ~MessageService() = default;
  // An empty caption means the platform's default caption.
  virtual MessageAnswer ShowMessage(const void* owner, const std::string& text,
                                    const std::string& caption, MessageIcon icon,
                                    MessageButtons buttons = MessageButtons::Ok) = 0;
  virtual FileDialogResult OpenFile(const FileDialogRequest& request) = 0;
  virtual FileDialogResult SaveFile(const FileDialogRequest& request) = 0;
  virtual void Beep() = 0;
};

// The installed service. Without one, a service that shows nothing and
// cancels every dialog is used, so tests never block on a window.
MessageService& Messages();
// Installs `service` (not owned; nullptr restores the silent default) and
// returns the previous one.
MessageService* SetMessageService(MessageService* service);

// A fake for tests: records every call and answers from queues.
class RecordingMessageService : public MessageService {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
  };
  std::vector<Shown> shown_;
  std::vector<FileDialogRequest> openRequests_;
  std::vector<FileDialogRequest> saveRequests_;
  int beeps_ = 0;
  // Answers handed out in order; when empty: Ok, and cancelled dialogs.
  std::vector<MessageAnswer> answers_;
  std::vector<FileDialogResult> openResults_;
  std::vector<FileDialogResult> saveResults_;

  MessageAnswer ShowMessage(const void* owner, const std::string& text, const std::string& caption,
                            MessageIcon icon, MessageButtons buttons) override;
  FileDialogResult OpenFile(const FileDialogRequest& request) override;
  FileDialogResult SaveFile(const FileDialogRequest& request) override;
  void Beep() override;
};

// Installs a service for the lifetime of a scope (tests).
class ScopedMessageService {
 public:
  explicit ScopedMessageService(MessageService* service) : previous_(SetMessageService(service)) {}
  ~ScopedMessageService() { SetMessageService(previous_); }
  ScopedMessageService(const ScopedMessageService&) = delete;
  ScopedMessageService& operator=(const ScopedMessageService&) = delete;

 private:
  MessageService* previous_;
};

}  // namespace platform
