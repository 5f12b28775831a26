// The project and off-line commands of FlashQuill without any window: Save
// VQP, the project load that Load File hands ".vqp" files to, and Off-Line
// Mode. They prepare and read the target context, call the adapter library
// and decide every message; the window and the dialogs are reached only
// through ProjectWindow and ProjectPrompts, so FlashQuill, tests and a
// command line run the very same steps.
//
// Guarantees:
//  - a project path whose 8-bit form does not fit projectPath is refused
//    with the file-name-too-long error and never cut;
//  - a project load that fails before the part is known (stage 0 failing,
//    or a part the catalogue does not offer) leaves the selected part, the
//    context, the options and the buffer as they were;
//  - the code copy handed to SaveVQP lives exactly as long as the command;
//  - while Busy is set (a worker is using the record) saving and loading a
//    project do nothing, so the record never changes under the worker;
//  - Off-Line Mode holds Busy from its dialog to the end of the operation
//    and always clears it again;
//  - Off-Line Mode offers the flash's last 16 bytes for the serial number
//    only when the serial number is off: an address that came with the job
//    (a loaded project, or an earlier OK) is kept.
#pragma once

#include "ProjectHost.h"
#include "TargetState.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace fq::project {

// How far Off-Line Mode got.
enum class OffLineRun {
  Unsupported,  // the library does not offer off-line mode
  NotRun,       // busy, no part, or the settings were cancelled
  Ran           // the operation ran; its result has been reported
};

class ProjectCommands {
 public:
  // `saveVqpPath` is the remembered project path setting (UTF-8), owned by
  // the caller and updated by Save VQP.
  ProjectCommands(adapter::TargetState& state, ProjectWindow& window, ProjectPrompts& prompts,
                  std::string& saveVqpPath);

  // The owner window of message boxes and the save dialog.
  void SetOwner(const void* owner) { owner_ = owner; }
  // Where the first save starts, ending with "/" (platform::FirstSaveFolder:
  // the program's folder in a portable tree).
  void SetProgramFolder(std::string folder) { programFolder_ = std::move(folder); }
  // The program's version, stored as major * 256 + minor with each save.
  void SetAppVersion(unsigned major, unsigned minor);
  // The local time the default project name is made of (default: now).
  void SetClock(std::function<std::tm()> clock) { clock_ = std::move(clock); }
  // The caption of the commands' message boxes (default: the program name).
  void SetAppName(std::string name) { appName_ = std::move(name); }

  void SaveVqpCommand();
  void LoadProject(const std::string& path);
  OffLineRun OffLineCommand();

 private:
  // A SaveVQP or LoadVQP result other than 0 and -1: the library's table
  // text, or the platform error through the window.
  void ReportProjectResult(std::int32_t result);
  void ShowLibraryError(std::int32_t key);

  adapter::TargetState& state_;
  ProjectWindow& window_;
  ProjectPrompts& prompts_;
  std::string& saveVqpPath_;
  const void* owner_ = nullptr;
  std::string programFolder_;
  std::uint16_t appVersion_ = 0;
  std::function<std::tm()> clock_;
  std::string appName_;
};

}  // namespace fq::project
