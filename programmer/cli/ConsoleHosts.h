// The console's answers to the interfaces the window answers with widgets:
// message boxes recorded as lines, the code buffer held in memory, the
// Select Insert Area and Insert ISP choices taken from the command line, and
// the progress of a worker operation drawn on standard error. None of them
// ever waits for a person.
#pragma once

#include "ImageFiles.h"
#include "IspInsertion.h"
#include "MessageService.h"
#include "vq_process.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fq::cli {

// Message boxes become records (and a line each through `echo_`); the save
// dialog answers with the path set beforehand, the open dialog is cancelled.
class ConsoleMessages : public platform::MessageService {
 public:
  struct Shown {
    std::string text;
    platform::MessageIcon icon = platform::MessageIcon::None;
  };

  std::function<void(const std::string& line)> echo_;
  std::optional<std::string> savePath_;
  std::vector<Shown> shown_;

  platform::MessageAnswer ShowMessage(const void* owner, const std::string& text,
                                      const std::string& caption, platform::MessageIcon icon,
                                      platform::MessageButtons buttons) override;
  platform::FileDialogResult OpenFile(const platform::FileDialogRequest& request) override;
  platform::FileDialogResult SaveFile(const platform::FileDialogRequest& request) override;
  void Beep() override {}
};

// The code buffer and the facts the flash page would show.
class ConsoleBuffer : public buffer::CodeBufferHost {
 public:
  buffer::ByteView BufferBytes() const override { return bytes_; }
  void AssignBuffer(buffer::ByteView bytes) override { bytes_.assign(bytes.begin(), bytes.end()); }
  void ShowFacts(const buffer::PageFacts& facts) override { facts_ = facts; }

  void Clear() {
    bytes_.clear();
    facts_.reset();
  }
  const std::optional<buffer::PageFacts>& facts() const { return facts_; }

 private:
  buffer::ByteBlock bytes_;
  std::optional<buffer::PageFacts> facts_;
};

// What the command line asks of the fill choices of a fresh buffer.
struct FillRequest {
  bool fillUnused = false;
  std::optional<std::uint8_t> fill;
};

// Answers Select Insert Area as a user would click through the dialog, so
// the dialog's rules (what is offered when) hold on the command line too.
// A request the dialog does not offer is refused: nullopt, with `refusal_`
// saying why.
class ScriptedInsertArea : public buffer::InsertAreaChooser {
 public:
  std::optional<std::uint32_t> at_;  // the data area address; unset: code area
  bool keep_ = false;                // merge instead of clearing a non-empty buffer
  std::optional<FillRequest> fill_;  // applied when set
  std::string partName_;
  std::string refusal_;

  std::optional<buffer::InsertAreaChoice> Choose(const buffer::InsertAreaRequest& request) override;
};

// Answers Insert ISP Code: the part's default code or a file; the fill
// choices count only where the dialog offers them (an empty buffer).
class ScriptedIspChooser : public isp::IspCodeChooser {
 public:
  bool userDefined_ = false;
  std::string path_;
  FillRequest fill_;

  std::optional<isp::IspCodeChoice> Choose(const isp::IspCodeRequest& request) override;
};

// Receives the library's progress messages as a registered window and draws
// them on `out`: a bar redrawn in place on a terminal, otherwise a line per
// stage and per tenth of the work.
class ConsoleProgress {
 public:
  ConsoleProgress(std::FILE* out, bool terminal);
  ~ConsoleProgress();
  ConsoleProgress(const ConsoleProgress&) = delete;
  ConsoleProgress& operator=(const ConsoleProgress&) = delete;

  vq_handle handle() const { return handle_; }
  // Ends a bar drawn in place with a line feed.
  void Finish();

 private:
  static intptr_t Proc(void* self, std::uint32_t message, uintptr_t wparam, intptr_t lparam);
  void Position(int percent);
  void Stage(intptr_t value);
  void Draw();

  std::FILE* out_;
  bool terminal_;
  vq_handle handle_ = 0;
  std::string stage_;
  int percent_ = -1;
  int lastLine_ = -1;
  bool drawn_ = false;
};

}  // namespace fq::cli
