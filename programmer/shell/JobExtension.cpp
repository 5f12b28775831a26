/*
 * Ties the option panel, ISP insertion and the project commands to the main window. A part change
 * flows from the context through options_ to the view, and TakePanelStates then copies the enabled
 * states into the window's gate. ProjectCommands receives this object and reaches the Flash page,
 * the panel and the window through the overridden methods. Until Attach has run, the hooks find
 * null members and do nothing.
 */
#include "JobExtension.h"

#include "Adapter.h"
#include "CInsertISPDlg.h"
#include "CMainFlashDlg.h"
#include "DialogProjectPrompts.h"
#include "PartContext.h"
#include "ProgramTree.h"
#include "ResultMessages.h"

#include <QLabel>
#include <QLineEdit>

namespace fq {

JobExtension::JobExtension(FlashPageExtension& flashPage, TargetState& state,
                           IspCodeChooser* chooser, ProjectPrompts* prompts)
    : flashPage_(flashPage),
      state_(state),
      chooser_(chooser),
      prompts_(prompts),
      options_(state.ctx) {}

JobExtension::~JobExtension() = default;

CFlashQuillDlg::Extensions JobExtension::Hooks(CFlashQuillDlg::Extensions others) {
  others.setUpOptionPanel = [this](const PartRecord& part) { SetUpForPart(part); };
  others.applyOptionLanguage = [this] {
    if (view_ != nullptr) {
      view_->LanguageChanged();
      TakePanelStates();
    }
  };
  others.insertIsp = [this] { InsertIsp(); };
  others.saveVqp = [this] {
    if (commands_) {
      commands_->SaveVqpCommand();
    }
  };
  others.offLineMode = [this] {
    if (commands_) {
      commands_->OffLineCommand();
    }
  };
  return others;
}

void JobExtension::Attach(CFlashQuillDlg& window) {
  window_ = &window;
  view_ = new COptionPanelView(&window, options_, &window);
  // Both handlers go in before the first panel set-up below: insertIspEnabled_ is written nowhere
  // else, so a state reported earlier would be lost and the button would stay disabled.
  view_->SetInsertIspHandler([this](bool enabled) { insertIspEnabled_ = enabled; });
  view_->SetChangedHandler([this] { TakePanelStates(); });

  if (!chooser_) {
    ownChooser_ = std::make_unique<DialogIspCodeChooser>(&window);
    chooser_ = ownChooser_.get();
  }
  if (!prompts_) {
    ownPrompts_ = std::make_unique<DialogProjectPrompts>(&window);
    prompts_ = ownPrompts_.get();
  }
  SettingValues& values = window.AppSettings().values;
  // Page() is dereferenced here, which is why the Flash page has to be attached first.
  isp_ = std::make_unique<IspInsertion>(state_.ctx, options_, *flashPage_.Page(), *chooser_,
                                        values.insertIspPath,
                                        [](const void* owner, std::string_view caption, int code) {
                                          fq::ShowSystemError(owner, caption, code);
                                        });
  isp_->SetOwner(&window);

  commands_ = std::make_unique<ProjectCommands>(state_, *this, *prompts_, values.saveVqpPath);
  commands_->SetOwner(&window);
  commands_->SetProgramFolder(platform::FirstSaveFolder(window.AppSettings().ProgramFolder()));
  commands_->SetAppVersion(window.AppVersion().numbers[0], window.AppVersion().numbers[1]);
  if (!window.AppName().empty()) {
    commands_->SetAppName(window.AppName());
  }
  if (ImageFiles* files = flashPage_.Files()) {
    files->SetProjectLoader([this](const std::string& path) { commands_->LoadProject(path); });
  }

  // The window keeps Off-Line Mode off when the library cannot do it.
  std::int32_t supported = 0;
  offLineSupported_ = !(Adapter().IsSupportOffLineMode(&supported) == 0 && supported == 0);

  // The window selected its part and applied its texts before the panel
  // existed; the context already holds the part's defaults.
  view_->LanguageChanged();
  if (state_.CurrentPart != nullptr) {
    options_.SetPart(state_.CurrentPart);
    view_->SetUpForPart(*state_.CurrentPart);
  }
  TakePanelStates();
}

void JobExtension::SetUpForPart(const PartRecord& part) {
  if (view_ == nullptr) {
    return;
  }
  // Context, model, view and gate are refreshed in this order. Taking the panel states any earlier
  // would hand the gate the states of the previous part.
  parts::ResetContextForPart(state_.ctx, part);
  options_.SetPart(&part);
  view_->SetUpForPart(part);
  TakePanelStates();
}

void JobExtension::ShowPanel() {
  if (view_ != nullptr) {
    view_->Show();
    TakePanelStates();
  }
}

void JobExtension::TakePanelStates() {
  if (window_ == nullptr) {
    return;
  }
  CommandGate& gate = window_->Gate();
  for (int i = 0; i < parts::kOptionListCount; ++i) {
    const parts::OptionListSlot& slot = options_.List(i);
    // A slot without an option key is recorded as disabled even if its list says enabled: with
    // optionKey 0 in slot 2, the id kFirstOptionList + 2 gets false.
    gate.SetOwnState(id::kFirstOptionList + i, slot.optionKey != 0 && slot.list.Enabled());
  }
  for (int i = 0; i < parts::kOptionCheckCount; ++i) {
    gate.SetOwnState(id::kFirstOptionCheck + i, options_.Check(i).enabled);
  }
  // The view's handler only stores this flag; it reaches the gate here, so a change shows after
  // the next call of this method.
  gate.SetOwnState(id::kInsertIsp, insertIspEnabled_);
  window_->RefreshControls();
}

void JobExtension::InsertIsp() {
  if (!isp_ || state_.Busy) {
    return;
  }
  // Any other outcome leaves the panel and the Off-Line Mode state as they were.
  if (isp_->InsertIspCode() == IspInsertOutcome::Inserted) {
    ShowPanel();
    SetOffLineModeEnabled(true);
  }
}

ByteView JobExtension::BufferBytes() const {
  return flashPage_.Page() != nullptr ? flashPage_.Page()->BufferBytes() : ByteView();
}

std::string JobExtension::BufferChecksumText() const {
  if (flashPage_.Page() == nullptr) {
    return {};
  }
  QWidget* field = flashPage_.Page()->control(CMainFlashDlg::kBufferChecksum);
  QString text;
  // Reads the checksum as displayed, from whichever widget type the page uses. A null or different
  // widget fails both casts and gives an empty string.
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    text = edit->text();
  } else if (auto* label = qobject_cast<QLabel*>(field)) {
    text = label->text();
  }
  return text.toStdString();
}

bool JobExtension::SelectProjectPart(const PartRecord& part) {
  return window_ != nullptr && window_->SelectListedPart(part);
}

// Brings the panel in line with options already loaded into the context. It must not go through
// SetUpForPart, whose context reset would replace them with the part's defaults.
void JobExtension::ShowLoadedOptions() {
  // List 1's sizes depend on the ISP size just loaded into list 0's slot.
  options_.ShowList0Value();
  options_.FillList1();
  options_.ShowList1Value();
  options_.ShowOtherListValues();
  options_.ShowCheckValues();
  ShowPanel();
}

void JobExtension::AssignBuffer(ByteView code) {
  if (flashPage_.Page() != nullptr) {
    flashPage_.Page()->AssignBuffer(code);
  }
}

void JobExtension::ShowProjectFacts(const PageFacts& facts) {
  if (flashPage_.Page() != nullptr) {
    flashPage_.Page()->ShowFacts(facts);
  }
}

void JobExtension::ShowSaveChipChecksum(bool shown, bool checked) {
  if (flashPage_.Page() != nullptr) {
    flashPage_.Page()->ShowSaveChipChecksum(shown, checked);
  }
}

void JobExtension::SetOffLineModeEnabled(bool enabled) {
  if (window_ == nullptr) {
    return;
  }
  // A request to enable is dropped when the library lacks the mode: true && false records false.
  window_->Gate().SetOwnState(id::kOffLineMode, enabled && offLineSupported_);
  window_->RefreshControls();
}

void JobExtension::ShowSystemError(int code) {
  // The qualifier is needed because the member of the same name hides the free function.
  fq::ShowSystemError(window_, "", code);
}

void JobExtension::RunOffLineOperation() {
  if (window_ != nullptr) {
    window_->RunHeldOperation(OperationRunner::Operation::OffLineMode);
  }
}

}  // namespace fq
