// The option panel, Insert ISP-code, Save VQP, project loading and Off-Line
// Mode plugged into the main window, on top of the Flash page: the panel
// mirrors the option slots of the selected part, Insert ISP-code and the
// project commands work on the Flash page's code buffer.
//
// Use: hand Hooks() to the main window's constructor (after the Flash page's
// hooks), then Attach() the window once the Flash page is attached. The
// extension must outlive the window, whose hooks call into it.
#pragma once

#include "CFlashQuillDlg.h"
#include "COptionPanelView.h"
#include "FlashPageExtension.h"
#include "IspInsertion.h"
#include "OptionPanelModel.h"
#include "ProjectCommands.h"
#include "ProjectHost.h"

#include <QPointer>

#include <memory>

namespace fq {

class JobExtension : public ProjectWindow {
 public:
  // `chooser` answers the Insert ISP Code choice and `prompts` the project
  // commands' questions; nullptr runs the dialogs.
  JobExtension(FlashPageExtension& flashPage, TargetState& state = Target(),
               IspCodeChooser* chooser = nullptr, ProjectPrompts* prompts = nullptr);
  ~JobExtension() override;
  JobExtension(const JobExtension&) = delete;
  JobExtension& operator=(const JobExtension&) = delete;

  // The hooks of the main window; members already set in `others` are kept
  // unless this extension handles them.
  CFlashQuillDlg::Extensions Hooks(CFlashQuillDlg::Extensions others = {});

  void Attach(CFlashQuillDlg& window);

  parts::OptionPanelModel& Options() { return options_; }
  COptionPanelView* View() const { return view_; }
  ProjectCommands* Commands() const { return commands_.get(); }

  // ProjectWindow
  ByteView BufferBytes() const override;
  std::string BufferChecksumText() const override;
  bool SelectProjectPart(const PartRecord& part) override;
  void ShowLoadedOptions() override;
  void AssignBuffer(ByteView code) override;
  void ShowProjectFacts(const PageFacts& facts) override;
  void ShowSaveChipChecksum(bool shown, bool checked) override;
  void SetOffLineModeEnabled(bool enabled) override;
  void ShowSystemError(int code) override;
  void RunOffLineOperation() override;

 private:
  void SetUpForPart(const PartRecord& part);
  void InsertIsp();
  // The view sets the controls' enabled states from the model; the window's
  // gate owns them, so the panel's states are handed to it.
  void ShowPanel();
  void TakePanelStates();

  FlashPageExtension& flashPage_;
  TargetState& state_;
  IspCodeChooser* chooser_;
  ProjectPrompts* prompts_;
  std::unique_ptr<IspCodeChooser> ownChooser_;
  std::unique_ptr<ProjectPrompts> ownPrompts_;
  parts::OptionPanelModel options_;
  CFlashQuillDlg* window_ = nullptr;
  QPointer<COptionPanelView> view_;
  std::unique_ptr<IspInsertion> isp_;
  std::unique_ptr<ProjectCommands> commands_;
  bool insertIspEnabled_ = false;
  bool offLineSupported_ = true;
};

}  // namespace fq
