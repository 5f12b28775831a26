/*
 * Answers message boxes, file dialogs and insertion choices from preset values, and draws an
 * operation's progress on a stream. The choosers take their fields, set beforehand, together with
 * the request and return a choice, or nullopt for a refusal. ConsoleProgress works the other way
 * round: the library calls its registered Proc, which passes stages and positions on to the
 * drawing code.
 */
#include "ConsoleHosts.h"

#include "CliTexts.h"
#include "OperationRunner.h"
#include "SelectAreaModel.h"
#include "vantic.h"

namespace fq::cli {

platform::MessageAnswer ConsoleMessages::ShowMessage(const void*, const std::string& text,
                                                     const std::string&, platform::MessageIcon icon,
                                                     platform::MessageButtons buttons) {
  // The record keeps the text as given; only the echoed copy is flattened to one line.
  shown_.push_back({text, icon});
  if (echo_) {
    std::string line = text;
    for (char& c : line) {
      if (c == '\n' || c == '\r')
        c = ' ';
    }
    echo_(line);
  }
  // A question would wait for a person; the command line never asks one.
  return buttons == platform::MessageButtons::YesNo      ? platform::MessageAnswer::No
         : buttons == platform::MessageButtons::OkCancel ? platform::MessageAnswer::Cancel
                                                         : platform::MessageAnswer::Ok;
}

platform::FileDialogResult ConsoleMessages::OpenFile(const platform::FileDialogRequest&) {
  return {};
}

platform::FileDialogResult ConsoleMessages::SaveFile(const platform::FileDialogRequest&) {
  platform::FileDialogResult result;
  if (savePath_) {
    result.accepted = true;
    result.path = *savePath_;
    result.filterIndex = 1;
  }
  return result;
}

std::optional<buffer::InsertAreaChoice> ScriptedInsertArea::Choose(
    const buffer::InsertAreaRequest& request) {
  // Cleared on each call, so a reason left by an earlier refusal is not mistaken for this one's.
  refusal_.clear();
  buffer::SelectAreaModel model(request);
  // Presence decides, not the value: address 0 still selects the data area.
  if (at_) {
    if (request.codeOnly) {
      refusal_ = CliText(kTextNoDataArea, {partName_});
      return std::nullopt;
    }
    model.ChooseDataArea();
  } else {
    model.ChooseCodeArea();
  }
  if (!request.bufferEmpty)
    model.SetClearBuffer(!keep_);
  if (fill_) {
    // Filling is switched on before the fill byte is tested, because the model is asked afresh
    // whether a byte may be chosen.
    if (fill_->fillUnused) {
      if (!model.fillUnusedEnabled()) {
        refusal_ = CliText(kTextFillNeedsFillUnused);
        return std::nullopt;
      }
      model.SetFillUnused(true);
    }
    if (fill_->fill) {
      if (!model.fillValueEnabled()) {
        refusal_ = CliText(kTextFillNeedsFillUnused);
        return std::nullopt;
      }
      model.ChooseFillByte(*fill_->fill);
    }
  }
  return model.Accept(at_.value_or(0));
}

std::optional<isp::IspCodeChoice> ScriptedIspChooser::Choose(const isp::IspCodeRequest& request) {
  isp::IspCodeChoice choice;
  choice.userDefined = userDefined_;
  choice.path = path_;
  choice.fillByte = request.fillByte;
  choice.fillUnused = request.fillUnused;
  // The request's own fill settings stand unless the buffer is empty. A fill byte then counts only
  // if filling is on, whether through the request or the command line.
  if (request.bufferEmpty) {
    if (fill_.fillUnused)
      choice.fillUnused = true;
    if (choice.fillUnused && fill_.fill)
      choice.fillByte = *fill_.fill;
  }
  return choice;
}

ConsoleProgress::ConsoleProgress(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {
  // The library gets this object's address as the context for Proc, so the object must stay where
  // it is until it is unregistered.
  handle_ = vqRegisterWindow(&ConsoleProgress::Proc, this);
}

ConsoleProgress::~ConsoleProgress() {
  // Unregistering comes first, so the object is no longer a message target while the bar is being
  // ended.
  vqUnregisterWindow(handle_);
  Finish();
}

void ConsoleProgress::Finish() {
  if (terminal_ && drawn_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  // Resetting these makes a second call harmless and lets the next position draw even if its
  // percentage is the same.
  drawn_ = false;
  percent_ = -1;
  lastLine_ = -1;
}

intptr_t ConsoleProgress::Proc(void* self, std::uint32_t message, uintptr_t, intptr_t lparam) {
  auto* progress = static_cast<ConsoleProgress*>(self);
  switch (message) {
    case VANTIC_MSG_PROGRESS_POS:
      progress->Position(static_cast<int>(lparam));
      break;
    case VANTIC_MSG_STATUS:
      progress->Stage(lparam);
      break;
    default:
      break;
  }
  return 0;
}

void ConsoleProgress::Stage(intptr_t value) {
  const std::optional<std::string> text = job::StatusPaneText(value);
  // A repeated stage is ignored, which keeps its percentage and avoids starting a new line.
  if (!text || *text == stage_)
    return;
  if (terminal_ && drawn_)
    std::fputc('\n', out_);
  drawn_ = false;
  stage_ = *text;
  percent_ = -1;
  lastLine_ = -1;
}

void ConsoleProgress::Position(int percent) {
  if (percent < 0)
    percent = 0;
  if (percent > 100)
    percent = 100;
  // Compared after clamping, so 120 following 100 draws nothing.
  if (percent == percent_)
    return;
  percent_ = percent;
  Draw();
}

void ConsoleProgress::Draw() {
  const std::string& stage = stage_.empty() ? std::string("Progress") : stage_;
  if (terminal_) {
    constexpr int kWidth = 30;
    // Integer division rounds down: 45% gives 45 * 30 / 100 = 13 marks and 17 dots.
    const int filled = percent_ * kWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(out_, "\r%-16s [%s] %3d%%", stage.c_str(), bar.c_str(), percent_);
    drawn_ = true;
  } else {
    // One line per tenth: 45 and 47 both give step 4 and print once, and 50 prints again. The
    // initial -1 lets 0% print.
    const int step = percent_ / 10;
    if (step == lastLine_)
      return;
    lastLine_ = step;
    std::fprintf(out_, "%s: %d%%\n", stage.c_str(), percent_);
  }
  std::fflush(out_);
}

}  // namespace fq::cli
