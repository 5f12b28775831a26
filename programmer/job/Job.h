// One FlashQuill job without any window: the selected part, its hardware
// options, the code buffer's file commands, Insert ISP-code, the project
// commands and the adapter operations, over the one target context. The
// window and flashquill-cli are its two front ends; each answers JobHost and
// calls the commands below, so both run the very same steps.
//
// Guarantees:
//  - a part selection runs its steps once, in one place: the context is reset
//    for the part (by the cascade), the option panel is set up, the image
//    history is forgotten, Off-Line Mode waits for new code, then the host
//    empties its page;
//  - whether the library offers off-line mode is asked once, at Start();
//    Off-Line Mode is usable only after code was loaded, inserted or read
//    from a project since the last part selection, and only when offered;
//  - the parts listed by ListedParts() are exactly those the cascade offers;
//  - only the operation runner sets Busy, for an adapter command and for the
//    Off-Line Mode dialog; while it is set, a return to the window is held
//    and delivered as soon as Busy is clear;
//  - the auto reload repeats the last image load that succeeded, and after
//    a project load nothing until the next image load.
#pragma once

#include "DeviceSelection.h"
#include "ImageFiles.h"
#include "IspInsertion.h"
#include "JobHost.h"
#include "OperationRunner.h"
#include "OptionPanelModel.h"
#include "ProjectCommands.h"
#include "TargetState.h"

#include <string>
#include <vector>

namespace fq::job {

// The paths the commands remember between runs, owned by the front end.
struct JobPaths {
  std::string& loadFilePath;
  std::string& saveBufferPath;
  int& lastFilterIndex;  // 1..5, 0 when never chosen
  std::string& insertIspPath;
  std::string& saveVqpPath;
};

class Job : private buffer::CodeBufferHost,
            private project::ProjectWindow,
            private isp::IspMemories {
 public:
  // `state` and `host` must outlive the job.
  Job(adapter::TargetState& state, JobHost& host, JobPaths paths);
  ~Job() override;
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Set before Start(): the owner window of message boxes and file dialogs,
  // the caption of result boxes (empty keeps the program name), the program
  // version stored with saved projects, where the first save dialog starts
  // (ending with "/") and the remembered part name.
  void SetOwner(const void* owner);
  void SetAppName(const std::string& name);
  void SetAppVersion(unsigned major, unsigned minor);
  void SetProgramFolder(std::string folder);
  void SetRememberedPart(std::string name) { selection_.SetRememberedPart(std::move(name)); }
  const std::string& RememberedPart() const { return selection_.RememberedPart(); }

  // Reads the library's catalogue, asks whether it offers off-line mode and
  // runs the cascade down to a selected part.
  void Start();

  // The part: the cascade's lists and the user's picks in them.
  const fq::parts::DeviceSelection& Selection() const { return selection_; }
  std::vector<fq::parts::ListedPart> ListedParts() const { return selection_.ListedParts(); }
  void ChooseType(int index);
  void ChooseSeries(int index);
  void ChoosePart(int index);
  // Selects the listed part called `name` as a user would, through the
  // lists; false when the lists never reach it.
  bool SelectPartNamed(const std::string& name);
  // Shows `part` as a project names it (DeviceSelection::SelectListedPart).
  bool SelectListedPart(const PartRecord& part);
  const PartRecord* Part() const { return state_.CurrentPart; }
  const TargetContext& Context() const { return state_.ctx; }

  // The hardware option panel and the user's picks in it.
  const fq::parts::OptionPanelModel& Options() const { return options_; }
  void ChooseOption(int list, int position);
  void ClickOption(int box, bool checked);
  // Renews the option texts in the current language.
  void LanguageChanged();

  // The code buffer's file commands. LoadFile gives the chosen path, empty
  // when the user cancelled; OpenFile runs the same flow on a path already
  // known (a dropped file, the command line, a recent file) and does
  // nothing while an adapter operation runs.
  std::string LoadFile();
  void OpenFile(const std::string& path);
  // 0 when the image went into the buffer, -1 otherwise.
  int LoadImageFile(const std::string& path, bool isHex);
  void SaveBuffer();
  void SetAutoReload(bool enabled) { files_.SetAutoReload(enabled); }
  // The user came back to the program from another one: the auto reload,
  // held while an adapter command runs.
  void WindowActivated();
  const buffer::LoadHistory& History() const { return files_.history(); }

  isp::IspInsertOutcome InsertIsp();

  void SaveVqp() { commands_.SaveVqpCommand(); }
  void LoadProject(const std::string& path) { commands_.LoadProject(path); }
  project::OffLineRun OffLineMode() { return commands_.OffLineCommand(); }

  // The adapter commands; false when another one runs. Update Target with
  // an empty buffer first asks whether to erase the chip; No ends it there.
  bool UpdateTarget();
  bool CheckId() { return runner_.CheckId(); }
  bool ReadChipChecksum() { return runner_.ReadChipChecksum(); }

  // Which commands are usable now.
  bool Busy() const { return state_.Busy; }
  bool SaveVqpAllowed() const;
  bool ChipChecksumAllowed() const;
  bool OffLineModeEnabled() const { return offLineEnabled_; }
  bool InsertIspEnabled() const { return options_.InsertIspEnabled(); }

 private:
  // Forwards the two questions of the file and ISP flows to the host.
  struct AreaQuestion : buffer::InsertAreaChooser {
    explicit AreaQuestion(JobHost& host) : host_(host) {}
    std::optional<buffer::InsertAreaChoice> Choose(
        const buffer::InsertAreaRequest& request) override {
      return host_.ChooseInsertArea(request);
    }
    JobHost& host_;
  };
  struct IspQuestion : isp::IspCodeChooser {
    explicit IspQuestion(JobHost& host) : host_(host) {}
    std::optional<isp::IspCodeChoice> Choose(const isp::IspCodeRequest& request) override {
      return host_.ChooseIspCode(request);
    }
    JobHost& host_;
  };

  void OnPartSelected(const PartRecord& part);
  void OnBusyChanged(bool busy);

  // CodeBufferHost and ProjectWindow: the buffer lives with the host.
  buffer::ByteView BufferBytes() const override { return host_.BufferBytes(); }
  void AssignBuffer(buffer::ByteView bytes) override { host_.AssignBuffer(bytes); }
  void ShowFacts(const buffer::PageFacts& facts) override { host_.ShowFacts(facts); }
  void CodeLoaded() override { SetOffLineModeEnabled(true); }
  void BufferSaved() override { host_.BufferSaved(); }
  std::string BufferChecksumText() const override { return host_.BufferChecksumText(); }
  bool SelectProjectPart(const PartRecord& part) override { return SelectListedPart(part); }
  void ShowLoadedOptions() override;
  void ShowProjectFacts(const buffer::PageFacts& facts) override;
  void ShowSaveChipChecksum(bool shown, bool checked) override {
    host_.ShowSaveChipChecksum(shown, checked);
  }
  void SetOffLineModeEnabled(bool enabled) override;
  void ShowSystemError(int code) override;
  bool TakeBusy() override { return runner_.TakeBusy(); }
  void ReleaseBusy() override { runner_.ReleaseBusy(); }
  void RunOffLineOperation() override;

  // IspMemories: the option panel's ISP memory list.
  const PartRecord* IspPart() const override { return options_.part(); }
  bool IspMemoryOffered() const override { return options_.InsertIspEnabled(); }
  std::optional<std::uint32_t> LargestIspMemory() const override {
    return options_.LargestIspMemory();
  }
  std::optional<std::uint32_t> SelectedIspMemory() const override {
    return options_.SelectedIspMemory();
  }
  bool SelectIspMemoryFor(std::uint32_t codeSize) override {
    return options_.SelectIspMemoryFor(codeSize);
  }

  adapter::TargetState& state_;
  JobHost& host_;
  const void* owner_ = nullptr;
  fq::parts::DeviceSelection selection_;
  fq::parts::OptionPanelModel options_;
  AreaQuestion areaQuestion_;
  IspQuestion ispQuestion_;
  buffer::ImageFiles files_;
  isp::IspInsertion isp_;
  project::ProjectCommands commands_;
  OperationRunner runner_;
  bool offLineSupported_ = true;
  bool offLineEnabled_ = false;
  bool activationHeld_ = false;
};

}  // namespace fq::job
