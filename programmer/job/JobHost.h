// What a front end gives the job: answers to its questions, the code buffer
// and the page that shows it, the progress of a worker operation and the
// views to refresh. FlashQuill's window answers with dialogs and widgets,
// flashquill-cli with its arguments and the console, tests with plain
// objects. Messages themselves go through the message service
// (platform::Messages()), owned by the window given to Job::SetOwner().
#pragma once

#include "ImageFiles.h"
#include "IspInsertion.h"
#include "ProjectHost.h"
#include "RunOutcome.h"
#include "TargetState.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fq::job {

class JobHost : public project::ProjectPrompts {
 public:
  // Questions: Select Insert Area and Insert ISP Code; nullopt is Cancel.
  // The project commands' questions come from ProjectPrompts.
  virtual std::optional<buffer::InsertAreaChoice> ChooseInsertArea(
      const buffer::InsertAreaRequest& request) = 0;
  virtual std::optional<isp::IspCodeChoice> ChooseIspCode(const isp::IspCodeRequest& request) = 0;

  // A line meant for standard output (an unreadable image file).
  virtual void WriteOutput(const std::string& line);

  // The code buffer, held by the front end, and the facts its page shows.
  virtual buffer::ByteView BufferBytes() const = 0;
  // Replaces the buffer by a copy of `bytes`; empty means no data.
  virtual void AssignBuffer(buffer::ByteView bytes) = 0;
  virtual void ShowFacts(const buffer::PageFacts& facts) = 0;
  // The buffer checksum as the page shows it (four hexadecimal digits,
  // possibly changed by edits); Save VQP stores it.
  virtual std::string BufferChecksumText() const = 0;
  // The page's Save Chip Checksum box, as a project load decides it.
  virtual void ShowSaveChipChecksum(bool shown, bool checked) = 0;
  // Save Buffer or Save VQP wrote the buffer as it stands to a file.
  virtual void BufferSaved() {}

  // The window that receives the library's progress messages (0: none).
  virtual std::uint32_t ProgressWindow() const { return 0; }
  // The worker runs; the progress starts from 0.
  virtual void WorkerStarted() {}
  // Returns once the worker has finished, delivering the worker's window
  // messages meanwhile.
  virtual void WaitForWorker(const adapter::AdapterWorker& worker) = 0;
  // Called on the worker thread as the worker finishes: wakes WaitForWorker().
  virtual void WorkerEnded() {}

  // Views to refresh. A part was selected: the buffer and its page are
  // emptied for it.
  virtual void PartSelected(const PartRecord& part) = 0;
  // The type, series or part list changed.
  virtual void PartListsChanged() {}
  // The option panel's model changed.
  virtual void OptionPanelChanged() {}
  // A command became usable or unusable (Job's command states).
  virtual void CommandsChanged() {}
  // An adapter command started or ended.
  virtual void BusyChanged(bool busy) { (void)busy; }
  // An adapter command ran and ended so (RunOutcome); called before its
  // result box, while Busy is still set.
  virtual void RunFinished(const RunOutcome& outcome) { (void)outcome; }
};

}  // namespace fq::job
