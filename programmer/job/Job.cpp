/*
 * Ties part selection, option panel, file handling, ISP insertion, project commands and the
 * operation runner to one shared TargetState and one host. Calls from the host go to the member
 * that does the work, and the host is then told which lists, options or commands to redraw. In the
 * other direction, the members reach back through the hooks set in the constructor or through the
 * interfaces Job implements. Start() must run before parts can be chosen, since it fetches the
 * catalogue. The Busy flag holds back actions that would disturb a running operation.
 */
#include "Job.h"

#include "Adapter.h"
#include "AdapterChoice.h"
#include "PartContext.h"
#include "Paths.h"
#include "ResultMessages.h"

#include <cstdio>

namespace fq::job {

void JobHost::WriteOutput(const std::string& line) {
  // fputs() adds no line end, so the line must bring its own. The flush makes it appear at once
  // even when stdout is a pipe and would otherwise be buffered.
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// files_, isp_ and commands_ receive this object while it is still being built. The lambdas below
// also capture its address, so a Job has to stay where it was constructed.
Job::Job(adapter::TargetState& state, JobHost& host, JobPaths paths)
    : state_(state),
      host_(host),
      selection_(state.ctx),
      options_(state.ctx),
      areaQuestion_(host),
      ispQuestion_(host),
      files_(
          state.ctx, *this, areaQuestion_,
          buffer::FileSettingsRef{paths.loadFilePath, paths.saveBufferPath, paths.lastFilterIndex}),
      isp_(state.ctx, *this, *this, ispQuestion_, paths.insertIspPath,
           [](const void* owner, std::string_view caption, int code) {
             job::ShowSystemError(owner, caption, code);
           }),
      commands_(state, *this, host, paths.saveVqpPath),
      runner_(state) {
  selection_.SetPartSelectedHook([this](const PartRecord& part) { OnPartSelected(part); });
  files_.SetProjectLoader([this](const std::string& path) { commands_.LoadProject(path); });
  files_.SetSystemErrorReporter([](const void* owner, std::string_view caption, int code) {
    job::ShowSystemError(owner, caption, code);
  });
  files_.SetOutput([this](const std::string& line) { host_.WriteOutput(line); });
  runner_.window_.appName = platform::ApplicationName();
  // The buffer is asked for through a call, so the runner sees the host's bytes at that moment and
  // not those present at construction.
  runner_.window_.codeBuffer = [this] { return host_.BufferBytes(); };
  // Busy changes pass through OnBusyChanged() and not straight to the host, because Job may have a
  // held window activation to carry out.
  runner_.window_.busyChanged = [this](bool busy) { OnBusyChanged(busy); };
  runner_.window_.workerStarted = [this] { host_.WorkerStarted(); };
  runner_.window_.workerEnded = [this] { host_.WorkerEnded(); };
  runner_.window_.runFinished = [this](const RunOutcome& outcome) { host_.RunFinished(outcome); };
  runner_.window_.waitForWorker = [this](const adapter::AdapterWorker& worker) {
    host_.WaitForWorker(worker);
  };
  // A GDB server may take seconds over a probe; the simulator answers at once.
  runner_.window_.probesOnWorker = [] {
    return adapter::ActiveAdapter().kind == adapter::AdapterChoice::Kind::Gdb;
  };
}

Job::~Job() = default;

// Each member keeps its own copy of the owner, so a new owner has to be passed to all of them or
// some message boxes would keep the old one.
void Job::SetOwner(const void* owner) {
  owner_ = owner;
  files_.SetOwner(owner);
  isp_.SetOwner(owner);
  commands_.SetOwner(owner);
  runner_.window_.owner = owner;
}

void Job::SetAppName(const std::string& name) {
  runner_.window_.appName = name;
  // An empty name clears the runner's title but leaves the commands with the name they had.
  if (!name.empty())
    commands_.SetAppName(name);
}

void Job::SetAppVersion(unsigned major, unsigned minor) {
  commands_.SetAppVersion(major, minor);
}

void Job::SetProgramFolder(std::string folder) {
  commands_.SetProgramFolder(std::move(folder));
}

void Job::Start() {
  runner_.window_.notifyWindow = host_.ProgressWindow();
  PartRecord* catalogue = nullptr;
  adapter::Adapter().GetPartNoLists(&catalogue);
  state_.PartList = catalogue;
  selection_.SetCatalogue(catalogue);
  std::int32_t supported = 0;
  // Off-line mode is ruled out only when the call succeeds and answers 0; if the call itself
  // fails, the mode counts as supported.
  offLineSupported_ = !(adapter::Adapter().IsSupportOffLineMode(&supported) == 0 && supported == 0);
  // The selection starts after the catalogue is in place, because choosing a part needs the
  // records it points to.
  selection_.Start();
  host_.PartListsChanged();
  host_.CommandsChanged();
}

void Job::OnPartSelected(const PartRecord& part) {
  // The cascade has reset the context for the part already.
  state_.CurrentPart = &part;
  options_.SetPart(&part);
  options_.SetUpForPart(part);
  files_.PartSelected(&part);
  // A new part starts with off-line mode disabled, until SetOffLineModeEnabled() turns it on
  // again.
  offLineEnabled_ = false;
  host_.PartSelected(part);
  host_.OptionPanelChanged();
  host_.CommandsChanged();
}

void Job::ChooseType(int index) {
  selection_.ChooseType(index);
  host_.PartListsChanged();
}

void Job::ChooseSeries(int index) {
  selection_.ChooseSeries(index);
  host_.PartListsChanged();
}

void Job::ChoosePart(int index) {
  selection_.ChoosePart(index);
  host_.PartListsChanged();
}

bool Job::SelectPartNamed(const std::string& name) {
  const PartRecord* wanted = nullptr;
  // With duplicate names the first listed record wins, and the final comparison is by record
  // address, not by name.
  for (const fq::parts::ListedPart& part : ListedParts()) {
    if (part.name == name) {
      wanted = part.record;
      break;
    }
  }
  if (wanted == nullptr)
    return false;
  selection_.SetRememberedPart(name);
  selection_.Start();
  // Start() may not land on the wanted record, so the types are tried in turn until one does. The
  // name is set anew before each try, so every type is opened with the wanted part as the one to
  // restore.
  for (int type = 0; selection_.CurrentPart() != wanted && type < selection_.Types().Size();
       ++type) {
    selection_.SetRememberedPart(name);
    selection_.ChooseType(type);
  }
  host_.PartListsChanged();
  return selection_.CurrentPart() == wanted;
}

bool Job::SelectListedPart(const PartRecord& part) {
  const bool selected = selection_.SelectListedPart(part);
  host_.PartListsChanged();
  return selected;
}

void Job::ChooseOption(int list, int position) {
  options_.OnListSelection(list, position);
  host_.OptionPanelChanged();
}

void Job::ClickOption(int box, bool checked) {
  options_.OnCheckClick(box, checked);
  host_.OptionPanelChanged();
}

void Job::LanguageChanged() {
  options_.SetUpCheckBoxes();
  host_.OptionPanelChanged();
  selection_.RetitleSeries();
  host_.PartListsChanged();
}

std::string Job::LoadFile() {
  return files_.LoadFile();
}

void Job::OpenFile(const std::string& path) {
  if (state_.Busy)
    return;
  files_.OpenFile(path);
}

int Job::LoadImageFile(const std::string& path, bool isHex) {
  return files_.LoadImageFile(path, isHex);
}

void Job::SaveBuffer() {
  files_.SaveBuffer();
}

void Job::WindowActivated() {
  // A reload during an operation could change the buffer under it, so the activation is only
  // noted. Several activations while busy lead to a single reload check afterwards.
  if (state_.Busy) {
    activationHeld_ = true;
    return;
  }
  files_.AutoReload(state_.Busy);
}

isp::IspInsertOutcome Job::InsertIsp() {
  if (state_.Busy)
    return isp::IspInsertOutcome::Refused;
  const isp::IspInsertOutcome outcome = isp_.InsertIspCode();
  if (outcome == isp::IspInsertOutcome::Inserted) {
    // The insertion may have selected another ISP memory size, so the panel is redrawn as well.
    host_.OptionPanelChanged();
    SetOffLineModeEnabled(true);
  }
  return outcome;
}

bool Job::UpdateTarget() {
  if (state_.Busy)
    return false;
  // An empty buffer leaves the chip erased; a stray click must not do that.
  if (host_.BufferBytes().empty() &&
      platform::Messages().ShowMessage(owner_, EraseEmptyBufferQuestion(state_.ctx.fillByte),
                                       runner_.window_.appName, platform::MessageIcon::Warning,
                                       platform::MessageButtons::YesNo) !=
          platform::MessageAnswer::Yes)
    return true;
  return runner_.RunWorkerOperation(OperationRunner::Operation::UpdateTarget);
}

bool Job::SaveVqpAllowed() const {
  // The null test comes first because no part is selected until OnPartSelected() has run.
  return state_.CurrentPart != nullptr && fq::parts::SaveVqpAllowed(state_.CurrentPart->partId);
}

bool Job::ChipChecksumAllowed() const {
  return state_.CurrentPart != nullptr && fq::parts::ChipChecksumSupported(*state_.CurrentPart);
}

void Job::ShowLoadedOptions() {
  // List 1's sizes depend on the ISP size just loaded into list 0's slot.
  options_.ShowList0Value();
  options_.FillList1();
  options_.ShowList1Value();
  options_.ShowOtherListValues();
  options_.ShowCheckValues();
  host_.OptionPanelChanged();
}

void Job::ShowProjectFacts(const buffer::PageFacts& facts) {
  // The page now shows a project, whose code an older image must not replace.
  files_.ProjectLoaded();
  host_.ShowFacts(facts);
}

void Job::SetOffLineModeEnabled(bool enabled) {
  // A request to enable is overruled when the adapter reported no support, so callers need not
  // check that themselves.
  offLineEnabled_ = enabled && offLineSupported_;
  host_.CommandsChanged();
}

void Job::ShowSystemError(int code) {
  job::ShowSystemError(owner_, "", code);
}

void Job::RunOffLineOperation() {
  runner_.RunWorkerOperationHeld(OperationRunner::Operation::OffLineMode);
}

void Job::OnBusyChanged(bool busy) {
  host_.BusyChanged(busy);
  if (!busy && activationHeld_) {
    // The flag is cleared before the reload, so a busy change caused by the reload itself does not
    // start a second one.
    activationHeld_ = false;
    files_.AutoReload(state_.Busy);
  }
}

}  // namespace fq::job
